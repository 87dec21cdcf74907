#include "mcp/mcp_connection.h"

#include "support/json.h"
#include "support/text.h"

namespace quorvex::mcp {

namespace {

using records::stored::McpServerOrigin;
using records::stored::McpServerPayload;

std::string trimmed_or_empty(const std::optional<std::string>& text) { return text ? trimmed(*text) : std::string(); }

bool selects_http(const McpServerPayload& server) {
  const std::string transport = ascii_lower(trimmed_or_empty(server.transport));
  return transport == "http" || transport == "sse";
}

std::string env_value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool starts_a_program(const McpServerPayload& server) {
  if (selects_http(server)) return false;
  return trimmed_or_empty(server.url).empty() || !trimmed_or_empty(server.command).empty();
}

Result<McpConnection> mcp_server_connection(const McpServerPayload& server, const McpServerSecrets& secrets) {
  const std::string named = "MCP server `" + server.id + "`";
  const std::string url = trimmed_or_empty(server.url);
  if (!starts_a_program(server)) {
    if (url.empty()) return Err(named + " has no URL.");
    return McpConnection(McpHttpConnection{url, {}});
  }
  const std::string command = trimmed_or_empty(server.command);
  if (command.empty()) return Err(named + " has no stdio command.");
  if (server.origin != McpServerOrigin::kLocalWindow) {
    return Err(named + " came from a remote device; it cannot start a program on this computer.");
  }
  std::map<std::string, std::string> env;
  if (server.env) {
    for (const auto& [name, value] : *server.env) {
      std::string key = trimmed(name);
      if (!key.empty()) env.insert_or_assign(std::move(key), env_value_text(value));
    }
  }
  for (const auto& [name, value] : secrets) env.insert_or_assign(name, value);
  records::stored::ChildProcessCommand launch;
  launch.program = command;
  return McpConnection(records::stored::configure_mcp_stdio_process(
      std::move(launch), server.args.value_or(std::vector<std::string>{}), env, std::nullopt));
}

}  // namespace quorvex::mcp
