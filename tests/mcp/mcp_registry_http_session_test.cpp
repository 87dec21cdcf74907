// MCP sessions over HTTP with server-everything on 127.0.0.1: streamable HTTP (a session id
// handed out, JSON and event-stream replies) and, as the legacy mode, the older HTTP+SSE
// transport; and the failures of an address where no MCP server answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "mcp/mcp_registry.h"
#include "mcp_session_fixture.h"
#include "testing/local_http_server.h"

namespace quorvex::mcp {
namespace {

using namespace std::chrono_literals;

class McpHttpSession : public testing::McpSessionTest {};

TEST_F(McpHttpSession, StreamableHttpConnectsListsAndCalls) {
  quorvex::testing::EverythingHttpServer server(servers_, "streamableHttp");
  auto session = connect(McpHttpConnection{server.url(), {}});
  ASSERT_TRUE(session.ok()) << session.error();
  EXPECT_EQ((*session)->hello().protocol_version, "2025-11-25");
  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();
  EXPECT_GE(tools->size(), 10u);
  auto echoed = call(*session, "echo", Json{{"message", "over http"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "Echo: over http");
  auto sum = call(*session, "get-sum", Json{{"a", 2}, {"b", 40}});
  ASSERT_TRUE(sum.ok()) << sum.error();
  EXPECT_NE(sum->find("42"), std::string::npos) << *sum;
  close(*session);
  EXPECT_TRUE((*session)->closed());
}

TEST_F(McpHttpSession, TheLegacyModeSpeaksTheOlderSseTransport) {
  quorvex::testing::EverythingHttpServer server(servers_, "sse");
  // The streamable transport finds no MCP endpoint at the stream's address...
  auto streamable = connect(McpHttpConnection{server.url(), {}});
  ASSERT_FALSE(streamable.ok());
  EXPECT_EQ(streamable.error().rfind("initialize: HTTP 404 Not Found", 0), 0u) << streamable.error();
  // ...the legacy mode opens the event stream and posts to the endpoint it names.
  auto session = connect(McpHttpConnection{server.url(), {}}, legacy_version_offer());
  ASSERT_TRUE(session.ok()) << session.error();
  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();
  auto echoed = call(*session, "echo", Json{{"message", "over sse"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "Echo: over sse");
  close(*session);
}

TEST_F(McpHttpSession, AnAddressWithoutAnMcpServerFails) {
  quorvex::testing::LocalHttpServer plain;
  plain.route("POST", "/mcp", [](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.respond(500, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"broken"}})", "application/json");
  });
  auto broken = connect(McpHttpConnection{plain.url("/mcp"), {}});
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "initialize: HTTP 500 Internal Server Error: MCP error -32000: broken");

  auto nowhere = connect(
      McpHttpConnection{"http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/mcp", {}});
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().rfind("initialize: HTTP request failed: ", 0), 0u) << nowhere.error();
}

// Another program listening where the server was to listen is no server: the test server notices it
// could not listen instead of handing out the other program's address.
TEST_F(McpHttpSession, ATestServerWhosePortIsTakenIsNotMistakenForTheProgramThere) {
  quorvex::testing::LocalHttpServer other;
  EXPECT_THROW(quorvex::testing::EverythingHttpServer(servers_, "sse", other.port()), std::runtime_error);
}

TEST_F(McpHttpSession, TheRegistryFallsBackToTheOlderTransport) {
  quorvex::testing::EverythingHttpServer server(servers_, "sse");
  Registry registry(services());
  const McpConnection connection = McpHttpConnection{server.url(), {}};
  auto tools = run<Result<std::vector<McpTool>>>([&]() -> runtime::Task<Result<std::vector<McpTool>>> {
    auto opening = open_mcp_session_tools(registry, "everything", "Everything", connection);
    co_return co_await std::move(opening);
  });
  ASSERT_TRUE(tools.ok()) << tools.error();
  EXPECT_FALSE(tools->empty());
  registry.close_all_now();
}

}  // namespace
}  // namespace quorvex::mcp
