#include "agent/tools/mcp/mcp_arm.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/url_parts.h"
#include "mcp/mcp_connection.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "mcp/mcp_session.h"
#include "records/stored/mcp_records.h"
#include "support/text.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/mcp/mcp_call_input.h"
#include "agent/tools/mcp/mcp_call_results.h"

namespace quorvex::tools {

namespace {

using records::stored::McpServerOrigin;
using records::stored::McpServerPayload;

// How long one tool call may take, counted from sending the request.
constexpr std::chrono::seconds kMcpCallTimeout{45};

constexpr const char* kServerRequired = "mcp.call requires server.";
constexpr const char* kHouseTool = "Glimmerod is a Vantor house tool. Use glimmerod.analyze \u2014 not mcp.call.";
constexpr const char* kUnknownServer = "Unknown MCP server: ";
constexpr const char* kNoRegistry = "MCP registry is not registered.";
constexpr const char* kMcpCancelled = "cancelled";  // the turn was stopped: the receipt shows a stopped call

// What the call is about, as far as it is known when it ends.
struct McpCallTarget {
  std::string_view mode = kMcpModeCall;
  std::string server;
  std::string server_name;
  std::string tool;
};

void push_mcp_failure(const ToolCall& call, const McpCallTarget& target, const std::string& error,
                      ToolRoundOutput& output) {
  ToolResult result =
      mcp_call_observation(call, target.mode, target.server, target.server_name, target.tool, "", error);
  push_tool_error_receipt(output, call, std::move(result), error);
}

void push_success(const ToolCall& call, const McpCallTarget& target, const std::string& content,
                  ToolRoundOutput& output) {
  ToolResult result =
      mcp_call_observation(call, target.mode, target.server, target.server_name, target.tool, content, std::nullopt);
  Json observation{{"kind", "mcp.call"},
                   {"mode", std::string(target.mode)},
                   {"server", target.server},
                   {"serverName", target.server_name},
                   {"tool", target.tool}};
  push_tool_done_receipt(output, call, std::move(result), content, std::move(observation));
}

// The analysis service's host name (lower case); empty when no usable address is set.
std::string analysis_service_domain(const std::optional<std::string>& address) {
  if (!address) return "";
  auto parts = http::split_url(trimmed(*address));
  return parts ? parts->host : "";
}

// The analysis service has a tool of its own: its name, or any id that holds its host name.
bool names_house_tool(const std::string& server, const std::string& domain) {
  const std::string lower = ascii_lower(server);
  return lower == "glimmerod" || (!domain.empty() && lower.find(domain) != std::string::npos);
}

const McpServerPayload* find_server(const std::vector<McpServerPayload>& servers, const std::string& id) {
  auto found = std::find_if(servers.begin(), servers.end(),
                            [&](const McpServerPayload& server) { return trimmed(server.id) == id; });
  return found == servers.end() ? nullptr : &*found;
}

// How to reach the server; a program's secrets are read from the store on the blocking pool (and
// only for a record of this computer's window: a remote one is refused without them).
runtime::Task<Result<mcp::McpConnection>> server_connection(ToolRound& round, const McpServerPayload& server) {
  mcp::McpServerSecrets secrets;
  const auto& store = round.host.mcp_secrets;
  if (store && mcp::starts_a_program(server) && server.origin == McpServerOrigin::kLocalWindow) {
    auto read = [store, id = server.id] { return store->server_secrets(id); };
    Result<mcp::McpServerSecrets> stored = co_await round.host.runtime.run_blocking(std::move(read));
    if (!stored.ok()) co_return Err(stored);
    secrets = std::move(stored).value();
  }
  co_return mcp::mcp_server_connection(server, secrets);
}

bool lists_tool(const std::vector<mcp::McpTool>& tools, const std::string& name) {
  return std::any_of(tools.begin(), tools.end(), [&](const mcp::McpTool& tool) { return tool.name == name; });
}

}  // namespace

runtime::Task<void> execute_mcp_call(ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  McpCallInput input = read_mcp_call_input(call.arguments);
  McpCallTarget target;
  target.server = std::move(input.server);
  target.tool = std::move(input.tool);
  if (target.server.empty()) {
    push_mcp_failure(call, target, kServerRequired, output);
    co_return;
  }
  if (names_house_tool(target.server, analysis_service_domain(round.host.services.analysis_service_url))) {
    push_mcp_failure(call, target, kHouseTool, output);
    co_return;
  }
  const McpServerPayload* server = find_server(round.turn.mcp_servers, target.server);
  if (server == nullptr) {
    push_mcp_failure(call, target, kUnknownServer + target.server, output);
    co_return;
  }
  target.server_name = server->name.value_or(target.server);
  if (!round.host.mcp) {
    push_mcp_failure(call, target, kNoRegistry, output);
    co_return;
  }
  mcp::Registry& registry = *round.host.mcp;

  const bool discover = target.tool.empty() || ascii_lower(target.tool) == kMcpModeDiscover;
  std::optional<Json> arguments;
  if (discover) {
    target.mode = kMcpModeDiscover;
    target.tool = std::string(kMcpModeDiscover);
  } else if (input.arguments) {
    arguments = Json(std::move(*input.arguments));
  }

  // Each step is named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
  auto connecting = server_connection(round, *server);
  Result<mcp::McpConnection> connection = co_await std::move(connecting);
  if (!connection.ok()) {
    push_mcp_failure(call, target, connection.error(), output);
    co_return;
  }
  // A server that no longer knows the session refused the call unread: the session is opened afresh
  // once and the call sent once more.
  for (int attempt = 0;; ++attempt) {
    auto opening = mcp::open_mcp_session_tools(registry, target.server, target.server_name, *connection);
    Result<std::vector<mcp::McpTool>> listed = co_await std::move(opening);
    if (!listed.ok()) {
      push_mcp_failure(call, target, listed.error(), output);
      co_return;
    }
    if (discover) {
      push_success(call, target, render_mcp_server_catalog(*server, *listed), output);
      co_return;
    }

    // An empty list says nothing about the server's tools: the call is sent unchecked.
    if (!listed->empty() && !lists_tool(*listed, target.tool)) {
      push_mcp_failure(call, target, "Unknown MCP tool `" + target.tool + "` on server `" + target.server + "`.",
                       output);
      co_return;
    }
    auto finding = mcp::mcp_session_handle(registry, target.server);
    mcp::McpSessionHandle session = co_await std::move(finding);
    if (!session) {
      push_mcp_failure(call, target, "MCP server `" + target.server + "` is not connected", output);
      co_return;
    }
    // A turn stopped while the session opened sends no call.
    if (round.cancel.is_cancelled()) {
      push_mcp_failure(call, target, kMcpCancelled, output);
      co_return;
    }
    auto calling = mcp::call_mcp_tool(std::move(session), target.tool, arguments,
                                      std::chrono::milliseconds(kMcpCallTimeout), round.cancel);
    Result<std::string> text = co_await std::move(calling);
    if (!text.ok() && text.error_kind() == ErrorKind::kSessionEnded && attempt == 0) continue;
    if (!text.ok()) {
      const bool stopped = round.cancel.is_cancelled();
      push_mcp_failure(call, target, stopped ? std::string(kMcpCancelled) : bound_mcp_result_text(text.error()),
                       output);
      co_return;
    }
    push_success(call, target, bound_mcp_result_text(*text), output);
    co_return;
  }
}

}  // namespace quorvex::tools
