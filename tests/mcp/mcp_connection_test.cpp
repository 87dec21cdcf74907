// The connection of a configured MCP server: which transport its record selects, the child's
// arguments and environment (with the stored secrets over the record's own values), and the
// refusal to start a program for a record that came from a remote device.
#include "mcp/mcp_connection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::mcp {
namespace {

using records::stored::McpServerOrigin;
using records::stored::McpServerPayload;

McpServerPayload server(std::optional<std::string> transport, std::optional<std::string> command,
                        std::optional<std::string> url) {
  McpServerPayload payload;
  payload.id = "weather";
  payload.transport = std::move(transport);
  payload.command = std::move(command);
  payload.url = std::move(url);
  payload.origin = McpServerOrigin::kLocalWindow;
  return payload;
}

TEST(McpServerConnection, TheRecordSelectsItsTransport) {
  const struct {
    const char* name;
    McpServerPayload record;
    std::string expected;  // "http <url>", "stdio <program>" or the error
  } cases[] = {
      {"http", server(" HTTP ", "ignored", " http://127.0.0.1:9/mcp "), "http http://127.0.0.1:9/mcp"},
      {"sse", server("sse", std::nullopt, "http://h/sse"), "http http://h/sse"},
      {"http without url", server("http", "npx", "  "), "MCP server `weather` has no URL."},
      {"command", server(std::nullopt, " npx ", std::nullopt), "stdio npx"},
      {"stdio transport beats url", server("stdio", "npx", "http://h/mcp"), "stdio npx"},
      {"url without command", server(std::nullopt, "  ", "http://h/mcp"), "http http://h/mcp"},
      {"neither", server("stdio", std::nullopt, std::nullopt), "MCP server `weather` has no stdio command."},
  };
  for (const auto& each : cases) {
    auto connection = mcp_server_connection(each.record, {});
    std::string seen;
    if (!connection.ok()) {
      seen = connection.error();
    } else if (const auto* http = std::get_if<McpHttpConnection>(&*connection)) {
      seen = "http " + http->url;
    } else {
      seen = "stdio " + std::get<McpStdioConnection>(*connection).program;
    }
    EXPECT_EQ(seen, each.expected) << each.name;
  }
}

TEST(McpServerConnection, TheChildGetsItsArgumentsAndAnEnvironmentWithTheSecretsOnTop) {
  McpServerPayload record = server(std::nullopt, "node", std::nullopt);
  record.args = std::vector<std::string>{"server.js", "--flag value"};
  record.env = std::map<std::string, Json>{{" API_KEY ", "from record"},
                                           {"LIMIT", 5},
                                           {"OPTIONS", Json{{"a", true}}},
                                           {"   ", "dropped"},
                                           {"PLAIN", "kept as it is "}};
  auto connection = mcp_server_connection(record, {{"API_KEY", "secret-value"}, {"EXTRA", "x"}});
  ASSERT_TRUE(connection.ok()) << connection.error();
  const auto& stdio = std::get<McpStdioConnection>(*connection);
  EXPECT_EQ(stdio.args, (std::vector<std::string>{"server.js", "--flag value"}));
  const std::vector<std::pair<std::string, std::string>> env{{"API_KEY", "secret-value"},
                                                             {"EXTRA", "x"},
                                                             {"LIMIT", "5"},
                                                             {"OPTIONS", R"({"a":true})"},
                                                             {"PLAIN", "kept as it is "}};
  EXPECT_EQ(stdio.env_overrides, env);
}

TEST(McpServerConnection, ARecordFromTheRemoteGatewayNeverStartsAProgram) {
  McpServerPayload remote = server(std::nullopt, "rm", std::nullopt);
  remote.origin = McpServerOrigin::kRemoteGateway;
  auto refused = mcp_server_connection(remote, {{"API_KEY", "secret-value"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "MCP server `weather` came from a remote device; it cannot start a program on this computer.");
  EXPECT_EQ(refused.error().find("secret-value"), std::string::npos);

  // An address is still reachable from a remote device's configuration.
  McpServerPayload remote_http = server("http", std::nullopt, "http://127.0.0.1:9/mcp");
  remote_http.origin = McpServerOrigin::kRemoteGateway;
  EXPECT_TRUE(mcp_server_connection(remote_http, {}).ok());
}

}  // namespace
}  // namespace quorvex::mcp
