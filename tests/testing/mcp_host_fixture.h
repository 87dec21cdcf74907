#pragma once
// A host test whose turns or calls reach the real MCP servers of mcp_test_servers.h, over any
// fixture of the test host: the suite is skipped where node or the servers are not installed, the
// host's waits allow for node servers starting on a busy machine, and the server records it makes
// carry the test's own process mark.
//
//   class McpTurn : public McpServersHostTest<HostTurnTest> {};
//   TEST_F(McpTurn, Calls) {
//     Json record = node_server("everything", {servers_.everything.string(), "stdio"});
//     ... EXPECT_EQ(marked_processes(), 1u);
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"
#include "testing/mcp_test_servers.h"
#include "testing/test_host_process.h"

namespace quorvex::testing {

template <class HostFixture>
class McpServersHostTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    auto servers = mcp_test_servers();
    if (!servers) GTEST_SKIP() << kMcpServersMissing;
    servers_ = *servers;
  }
  TestHostOptions host_options() const override {
    TestHostOptions options = HostFixture::host_options();
    options.wait = std::chrono::seconds(60);
    return options;
  }

  // A server record that starts `args` with node, marked so its processes can be found.
  Json node_server(const std::string& id, std::vector<std::string> args, Json env = Json::object()) const {
    return marker_.node_server(servers_, id, std::move(args), std::move(env));
  }
  // A server of tests/mcp/fixtures/scripted_server.mjs in the mode.
  Json fixture_server(const std::string& id, const std::string& mode, Json env = Json::object()) const {
    return node_server(id, {mcp_fixture("scripted_server.mjs").string(), mode}, std::move(env));
  }
  std::size_t marked_processes() const { return marker_.processes().size(); }

  McpTestServers servers_;
  McpProcessMarker marker_;
};

}  // namespace quorvex::testing
