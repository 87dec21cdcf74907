#include "records/stored/mcp_stdio_process.h"

namespace quorvex::records::stored {

ChildProcessCommand configure_mcp_stdio_process(ChildProcessCommand command, const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& env,
                                                const std::optional<std::string>& working_dir) {
  command.args.insert(command.args.end(), args.begin(), args.end());
  for (const auto& [name, value] : env) command.env_overrides.emplace_back(name, value);
  if (working_dir) command.working_dir = std::filesystem::path(*working_dir);
  return command;
}

}  // namespace quorvex::records::stored
