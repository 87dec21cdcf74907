// The MCP conformance suite (@modelcontextprotocol/conformance) drives this client through its
// client scenarios: the handshake, and listing and calling tools over streamable HTTP.
#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"
#include "testing/mcp_test_servers.h"
#include "testing/temp_dir.h"

namespace quorvex::mcp {
namespace {

class McpConformance : public ::testing::TestWithParam<const char*> {};

TEST_P(McpConformance, ClientScenarioPasses) {
  auto servers = quorvex::testing::mcp_test_servers();
  if (!servers) GTEST_SKIP() << quorvex::testing::kMcpServersMissing;
  quorvex::testing::TempDir results;  // the suite writes its results/ folder here
  quorvex::testing::ChildOptions options;
  options.args = {servers->conformance.string(),
                  "client",
                  "--command",
                  quorvex::testing::built_program("quorvex-mcp-conformance-client").string(),
                  "--scenario",
                  GetParam()};
  options.cwd = results.path();
  options.timeout = std::chrono::seconds(120);
  const auto run = quorvex::testing::run_child(servers->node, options);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("FAILURE"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, McpConformance, ::testing::Values("initialize", "tools_call"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quorvex::mcp
