#pragma once
// What the MCP client tests share: a runtime, a transfer loop, the services a session takes and
// connections to the real servers and the scripted fixture server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "http/transfer_loop.h"
#include "mcp/mcp_session.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/child_process.h"
#include "testing/mcp_test_servers.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::mcp::testing {
using namespace quorvex::testing;

class McpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto servers = quorvex::testing::mcp_test_servers();
    if (!servers) GTEST_SKIP() << quorvex::testing::kMcpServersMissing;
    servers_ = *servers;
  }

  McpClientServices services(std::chrono::milliseconds open_timeout = std::chrono::seconds(20)) {
    McpClientServices services;
    services.transfers = loop_.client();
    services.search_path = quorvex::testing::search_path();
    services.open_request_timeout = open_timeout;
    return services;
  }

  McpConnection node_server(std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env = {}) const {
    McpStdioConnection connection;
    connection.program = servers_.node.string();
    connection.args = std::move(args);
    connection.env_overrides = std::move(env);
    return connection;
  }
  McpConnection everything_stdio() const { return node_server({servers_.everything.string(), "stdio"}); }
  McpConnection fixture(const std::string& mode, std::vector<std::pair<std::string, std::string>> env = {}) const {
    return node_server({quorvex::testing::mcp_fixture("scripted_server.mjs").string(), mode}, std::move(env));
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> make, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return runtime::testing::run_task<T>(runtime_, std::move(make), limit);
  }

  Result<McpSessionHandle> connect(McpConnection connection, McpVersionOffer offer = current_version_offer()) {
    return run<Result<McpSessionHandle>>([this, connection, offer]() -> runtime::Task<Result<McpSessionHandle>> {
      // Named before they are awaited: GCC 12 destroys temporaries inside co_await twice.
      auto connecting = connect_mcp_session(offer, connection, services());
      co_return co_await std::move(connecting);
    });
  }

  Result<std::vector<McpTool>> list(const McpSessionHandle& session) {
    return run<Result<std::vector<McpTool>>>([session]() -> runtime::Task<Result<std::vector<McpTool>>> {
      auto listing = list_mcp_tools(session, std::chrono::seconds(20));
      co_return co_await std::move(listing);
    });
  }

  Result<std::string> call(const McpSessionHandle& session, std::string tool, std::optional<Json> arguments,
                           std::optional<std::chrono::milliseconds> timeout = std::chrono::seconds(30)) {
    return run<Result<std::string>>([=]() -> runtime::Task<Result<std::string>> {
      auto calling = call_mcp_tool(session, tool, arguments, timeout, std::nullopt);
      co_return co_await std::move(calling);
    });
  }

  void close(const McpSessionHandle& session) {
    run<bool>([session]() -> runtime::Task<bool> {
      co_await session->close();
      co_return true;
    });
  }

  quorvex::testing::McpTestServers servers_;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
};

}  // namespace quorvex::mcp::testing
