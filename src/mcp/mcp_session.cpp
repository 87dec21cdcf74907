#include "mcp/mcp_session.h"

#include <set>
#include <utility>

#include "mcp/http_transport.h"
#include "mcp/mcp_content.h"
#include "mcp/mcp_protocol.h"
#include "mcp/stdio_transport.h"
#include "support/os_error.h"
#include "support/text.h"
#include "system/program_launch.h"
#include "system/program_search.h"

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "0.0.0"
#endif

namespace quorvex::mcp {

namespace {

// The search path of a server's program: PATH of its own environment when it sets one.
std::string program_search_path(const McpStdioConnection& connection, const std::string& fallback) {
  for (const auto& [name, value] : connection.env_overrides) {
    if (name == "PATH") return value;
  }
  return fallback;
}

// The server's program, found only outside the folders an agent may write: one there could be the
// agent's own under the server's name. Passed over on the search path; named by its path, refused.
Result<std::filesystem::path> server_program(const McpStdioConnection& stdio, const McpClientServices& services) {
  const std::string search_path = program_search_path(stdio, services.search_path);
  const std::vector<std::filesystem::path> writable =
      services.agent_writable ? services.agent_writable() : std::vector<std::filesystem::path>();
  if (auto found = system::find_program_outside(stdio.program, search_path, writable)) return *found;
  if (auto anywhere = system::find_program(stdio.program, search_path);
      anywhere && system::lies_within_any(*anywhere, writable)) {
    return Err("its program " + anywhere->string() +
               " lies in a folder the agent may write, and no other is found on the search path");
  }
  return Err(os_err(ENOENT).message);
}

Result<std::unique_ptr<McpTransport>> make_transport(const McpVersionOffer& offer, const McpConnection& connection,
                                                     const McpClientServices& services) {
  if (const auto* http = std::get_if<McpHttpConnection>(&connection)) {
    HttpLaunch launch{http->url, http->headers, services.transfers};
    if (offer.legacy()) return make_legacy_sse_transport(std::move(launch));
    return make_streamable_http_transport(std::move(launch));
  }
  const auto& stdio = std::get<McpStdioConnection>(connection);
  auto program = server_program(stdio, services);
  if (!program.ok()) return Err("Could not start MCP server `" + stdio.program + "`: " + program.error());
  StdioLaunch launch{std::move(program).value(), stdio.args, stdio.env_overrides, stdio.working_dir.value_or(std::filesystem::path()),
                     services.jail};
  return make_stdio_transport(std::move(launch));
}

std::string program_name(const McpConnection& connection) {
  if (const auto* http = std::get_if<McpHttpConnection>(&connection)) return http->url;
  return std::get<McpStdioConnection>(connection).program;
}

Json initialize_params(const McpVersionOffer& offer) {
  return Json{{"protocolVersion", offer.legacy() ? std::string(kLegacyProtocolVersion) : offer.preferred},
              {"capabilities", Json::object()},
              {"clientInfo", {{"name", "Quorvex"}, {"version", QUORVEX_VERSION}}}};
}

// The handshake's reply as a hello; the failure when it cannot be taken.
Result<McpServerHello> read_hello(const McpVersionOffer& offer, const Json& result) {
  const Json* version = find_member(result, "protocolVersion");
  if (version == nullptr || !version->is_string() || version->get<std::string>().empty()) {
    return Err("the reply names no protocol version");
  }
  McpServerHello hello;
  hello.protocol_version = version->get<std::string>();
  // The legacy mode takes whatever version the client speaks; the current offer only its own list.
  bool offered = speaks_protocol_version(hello.protocol_version);
  if (!offer.legacy()) {
    offered = false;
    for (const std::string& each : offer.versions) offered = offered || each == hello.protocol_version;
  }
  if (!offered) {
    return Err("MCP server speaks protocol version `" + hello.protocol_version + "`, which is not offered");
  }
  if (const Json* capabilities = find_member(result, "capabilities"); capabilities && capabilities->is_object()) {
    hello.capabilities = *capabilities;
  }
  if (const Json* info = find_member(result, "serverInfo"); info && info->is_object()) hello.server_info = *info;
  if (const Json* instructions = find_member(result, "instructions"); instructions && instructions->is_string()) {
    hello.instructions = instructions->get<std::string>();
  }
  return hello;
}

// Starts the transport of `connection` for the offer (an HTTP server's transport depends on it).
Result<McpSessionHandle> start_session(const McpVersionOffer& offer, const McpConnection& connection,
                                       const McpClientServices& services) {
  auto transport = make_transport(offer, connection, services);
  if (!transport.ok()) return Err(transport);
  auto started = McpClientSession::start(std::move(transport).value());
  if (!started.ok()) return Err("Could not start MCP server `" + program_name(connection) + "`: " + started.error());
  return std::move(started).value();
}

// The handshake on a started session, which stays open when it fails.
runtime::Task<Status> handshake(McpSessionHandle session, McpVersionOffer offer, std::chrono::milliseconds timeout) {
  RequestLimits limits;
  limits.timeout = timeout;
  // Each request is named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
  auto asking = session->request("initialize", initialize_params(offer), limits);
  Result<Json> reply = co_await std::move(asking);
  Result<McpServerHello> hello = reply.ok() ? read_hello(offer, *reply) : Result<McpServerHello>(Err(reply));
  if (!hello.ok()) co_return Err("initialize: " + hello.error(), hello.error_kind());
  session->set_protocol_version(hello->protocol_version);
  session->set_hello(std::move(hello).value());
  auto notifying = session->notify_taken("notifications/initialized", std::nullopt, limits);
  Status taken = co_await std::move(notifying);
  if (!taken.ok()) co_return Err("notifications/initialized: " + taken.error());
  co_return Status();
}

std::string connect_failed(const std::string& reason) { return "MCP connect failed: " + reason; }

std::string both_failed(const std::string& first, const std::string& second) {
  return connect_failed(first) + "; legacy fallback: " + second;
}

}  // namespace

McpVersionOffer current_version_offer() {
  McpVersionOffer offer;
  for (std::string_view version : kOfferedProtocolVersions) offer.versions.emplace_back(version);
  offer.preferred = std::string(kPreferredProtocolVersion);
  return offer;
}

McpVersionOffer legacy_version_offer() { return McpVersionOffer{}; }

runtime::Task<Result<McpSessionHandle>> connect_mcp_session(McpVersionOffer offer, McpConnection connection,
                                                            McpClientServices services) {
  Result<McpSessionHandle> started = start_session(offer, connection, services);
  if (!started.ok()) co_return started;
  McpSessionHandle session = std::move(started).value();
  auto shaking = handshake(session, offer, services.open_request_timeout);
  Status shaken = co_await std::move(shaking);
  if (!shaken.ok()) {
    co_await session->close();
    co_return Err(shaken);
  }
  co_return session;
}

runtime::Task<Result<McpSessionHandle>> connect_mcp_server(McpConnection connection, McpClientServices services) {
  // Each call is named before it is awaited: GCC 12 destroys temporaries inside co_await twice.
  auto current = connect_mcp_session(current_version_offer(), connection, services);
  Result<McpSessionHandle> first = co_await std::move(current);
  if (first.ok()) co_return first;
  // A refusal, a time-out or a version this client does not speak ends the open: asking again would
  // only be refused again. Only an address without the streamable transport is tried over the older one.
  if (first.error_kind() != ErrorKind::kNoTransport || !std::holds_alternative<McpHttpConnection>(connection)) {
    co_return Err(connect_failed(first.error()), first.error_kind());
  }
  auto legacy = connect_mcp_session(legacy_version_offer(), connection, services);
  Result<McpSessionHandle> second = co_await std::move(legacy);
  if (second.ok()) co_return second;
  co_return Err(both_failed(first.error(), second.error()));
}

runtime::Task<Result<std::vector<McpTool>>> list_mcp_tools(McpSessionHandle session,
                                                           std::chrono::milliseconds page_timeout) {
  std::vector<McpTool> tools;
  std::set<std::string> seen_cursors;
  std::optional<std::string> cursor;
  for (;;) {
    Json params = Json::object();
    if (cursor) params["cursor"] = *cursor;
    RequestLimits limits;
    limits.timeout = page_timeout;
    auto listing = session->request("tools/list", std::move(params), limits);
    Result<Json> page = co_await std::move(listing);
    if (!page.ok()) co_return Err("tools/list: " + page.error());
    const Json* listed = find_member(*page, "tools");
    if (listed == nullptr || !listed->is_array()) co_return Err("tools/list: the reply holds no tool list");
    for (const Json& entry : *listed) {
      const Json* name = find_member(entry, "name");
      if (name == nullptr || !name->is_string() || name->get<std::string>().empty()) continue;
      McpTool tool;
      tool.name = name->get<std::string>();
      if (const Json* description = find_member(entry, "description"); description && description->is_string()) {
        tool.description = description->get<std::string>();
      }
      if (const Json* schema = find_member(entry, "inputSchema")) tool.input_schema = *schema;
      tools.push_back(std::move(tool));
    }
    const Json* next = find_member(*page, "nextCursor");
    if (next == nullptr || !next->is_string() || next->get<std::string>().empty()) break;
    cursor = next->get<std::string>();
    if (!seen_cursors.insert(*cursor).second) co_return Err("tools/list: the server repeated a page cursor");
  }
  co_return tools;
}

Result<std::string> render_mcp_tool_result(std::string_view tool, const Json& result) {
  std::vector<Json> items;
  if (const Json* content = find_member(result, "content"); content && content->is_array()) {
    items.assign(content->begin(), content->end());
  }
  std::string text = render_mcp_content_text(items);
  if (const Json* structured = find_member(result, "structuredContent");
      structured != nullptr && !text_carries_structured_content(items, *structured)) {
    auto pretty = to_pretty_json_text(*structured);
    if (pretty.ok() && !pretty->empty() && *pretty != "null") {
      if (!text.empty()) text += "\n";
      text += *pretty;
    }
  }
  const Json* is_error = find_member(result, "isError");
  if (is_error != nullptr && is_error->is_boolean() && is_error->get<bool>()) {
    if (!text.empty()) return Err(text);
    return Err("MCP tool `" + std::string(tool) + "` returned an error with no content.");
  }
  if (trim_white_space(text).empty()) {
    return Err("MCP tool `" + std::string(tool) + "` returned no content. Refusing hollow success.");
  }
  return text;
}

runtime::Task<Result<std::string>> call_mcp_tool(McpSessionHandle session, std::string tool,
                                                 std::optional<Json> arguments,
                                                 std::optional<std::chrono::milliseconds> timeout,
                                                 std::optional<runtime::CancellationToken> cancel) {
  Json params{{"name", tool}};
  if (arguments) params["arguments"] = std::move(*arguments);
  RequestLimits limits{timeout, std::move(cancel)};
  auto calling = session->request("tools/call", std::move(params), limits);
  Result<Json> reply = co_await std::move(calling);
  if (!reply.ok()) {
    // A time-out is worded on its own, as the agent is told it.
    if (timeout && reply.error() == request_timed_out_text(*timeout)) co_return Err(reply);
    co_return Err("tools/call: " + reply.error(), reply.error_kind());
  }
  co_return render_mcp_tool_result(tool, *reply);
}

}  // namespace quorvex::mcp
