// Telling a server's messages apart, and the message endpoint a legacy server may name.
#include "mcp/mcp_protocol.h"

#include <gtest/gtest.h>

#include "mcp/http_transport.h"

namespace quorvex::mcp {
namespace {

TEST(McpProtocol, SortsTheServersMessages) {
  using Kind = IncomingMessage::Kind;
  const struct {
    const char* text;
    Kind kind;
    std::optional<std::int64_t> response_id;
    bool is_error;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":4,"result":{}})", Kind::response, 4, false},
      {R"({"jsonrpc":"2.0","id":5,"error":{"code":-1,"message":"x"}})", Kind::response, 5, true},
      {R"({"jsonrpc":"2.0","id":"abc","result":{}})", Kind::response, std::nullopt, false},
      {R"({"jsonrpc":"2.0","id":9,"method":"ping"})", Kind::request, std::nullopt, false},
      {R"({"jsonrpc":"2.0","method":"notifications/message","params":{}})", Kind::notification, std::nullopt, false},
      {R"({"jsonrpc":"2.0","id":null,"method":"notifications/progress"})", Kind::notification, std::nullopt, false},
      {R"({"jsonrpc":"2.0","id":3})", Kind::invalid, std::nullopt, false},
      {R"([1,2])", Kind::invalid, std::nullopt, false},
  };
  for (const auto& each : cases) {
    const IncomingMessage message = classify_message(Json::parse(each.text));
    EXPECT_EQ(message.kind, each.kind) << each.text;
    EXPECT_EQ(message.response_id, each.response_id) << each.text;
    EXPECT_EQ(message.is_error, each.is_error) << each.text;
  }
  EXPECT_EQ(describe_rpc_error(Json::parse(R"({"code":-32601,"message":"Method not found"})")),
            "MCP error -32601: Method not found");
  EXPECT_EQ(describe_rpc_error(Json::object()), "MCP error: the server reported an error without a message");
}

TEST(McpProtocol, ALegacyServersMessageEndpointStaysOnItsOrigin) {
  const struct {
    const char* endpoint;
    std::optional<std::string> resolved;
  } cases[] = {
      {"/message?sessionId=1", "http://127.0.0.1:8080/message?sessionId=1"},
      {"messages", "http://127.0.0.1:8080/base/messages"},
      {"http://127.0.0.1:8080/other", "http://127.0.0.1:8080/other"},
      {"http://127.0.0.1:9999/other", std::nullopt},
      {"https://127.0.0.1:8080/other", std::nullopt},
      {"http://evil.test:8080/other", std::nullopt},
      {"//evil.test/message", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(resolve_message_endpoint("http://127.0.0.1:8080/base/sse?x=1", each.endpoint), each.resolved)
        << each.endpoint;
  }
}

}  // namespace
}  // namespace quorvex::mcp
