#pragma once
// The launch settings of an MCP server run over stdio, applied to the child-process command that
// the launcher created for the server's program. Nothing is started here.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::records::stored {

// A child process to be started: the program, its arguments (each one argument, never split), the
// variables set on top of the inherited environment (in the order they were set) and the
// directory it starts in (none: the program's current directory).
struct ChildProcessCommand {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env_overrides;
  std::optional<std::filesystem::path> working_dir;
};

// Appends the arguments in order, sets every environment entry (the map's order) and the working
// directory when given. Cannot fail.
ChildProcessCommand configure_mcp_stdio_process(ChildProcessCommand command, const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& env,
                                                const std::optional<std::string>& working_dir);

}  // namespace quorvex::records::stored
