#include "records/stored/mcp_stdio_process.h"

#include <gtest/gtest.h>

namespace quorvex::records::stored {
namespace {

ChildProcessCommand program_only() { return ChildProcessCommand{"node", {}, {}, std::nullopt}; }

TEST(ConfigureMcpStdioProcess, NothingToApplyLeavesCommandAsItWas) {
  auto command = configure_mcp_stdio_process(program_only(), {}, {}, std::nullopt);
  EXPECT_EQ(command.program, "node");
  EXPECT_TRUE(command.args.empty());
  EXPECT_TRUE(command.env_overrides.empty());
  EXPECT_FALSE(command.working_dir);
}

TEST(ConfigureMcpStdioProcess, AppliesArgumentsEnvironmentAndDirectory) {
  ChildProcessCommand start = program_only();
  start.args = {"server.js"};
  auto command = configure_mcp_stdio_process(start, {"--port", "80", "a b \"c\"", ""},
                                             {{"PATH", "/x"}, {"A", "1"}}, std::string("/work dir"));
  EXPECT_EQ(command.args, (std::vector<std::string>{"server.js", "--port", "80", "a b \"c\"", ""}));
  EXPECT_EQ(command.env_overrides, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"PATH", "/x"}}));
  EXPECT_EQ(command.working_dir, std::filesystem::path("/work dir"));
}

}  // namespace
}  // namespace quorvex::records::stored
