// The MCP conformance suite (@modelcontextprotocol/conformance) drives this client through its
// client scenarios: the handshake, listing and calling tools over streamable HTTP, and a call whose
// stream the server closes before the reply (the client reconnects with GET after the `retry` wait
// and names the last event id).
#include <gtest/gtest.h>

#include <algorithm>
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
  const std::string said = run.out + run.err;  // the suite reports its checks on standard error
  EXPECT_EQ(run.exit_code, 0) << said;
  EXPECT_NE(said.find("Passed: "), std::string::npos) << said;
  EXPECT_EQ(said.find("FAILURE"), std::string::npos) << said;
  if (std::string(GetParam()) == "sse-retry") {
    // A reconnection that names no last event id is only a warning to the suite; here it fails.
    const std::size_t check = said.find("client-sse-last-event-id");
    ASSERT_NE(check, std::string::npos) << said;
    EXPECT_NE(said.substr(check, said.find('\n', check) - check).find("SUCCESS"), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, McpConformance, ::testing::Values("initialize", "tools_call", "sse-retry"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name(info.param);
                           std::replace(name.begin(), name.end(), '-', '_');  // a test name holds no '-'
                           return name;
                         });

}  // namespace
}  // namespace quorvex::mcp
