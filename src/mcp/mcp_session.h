#pragma once
// MCP client sessions: connecting to a server (the transport started and the handshake done),
// listing its tools and calling one of them.
//
//   auto session = co_await connect_mcp_session(current_version_offer(), connection, services);
//   auto tools = co_await list_mcp_tools(*session, services.open_request_timeout);
//   auto text = co_await call_mcp_tool(*session, "echo", Json{{"message", "hi"}}, 45s, std::nullopt);
//
// A session (McpSessionHandle) is shared by reference count: whoever holds a copy may call tools
// through it while the registry (mcp_registry.h) keeps or drops it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/transfer_loop.h"
#include "mcp/mcp_client_session.h"
#include "mcp/mcp_connection.h"
#include "mcp/mcp_tool.h"
#include "platform/process_jail.h"
#include "records/stored/mcp_records.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::mcp {

// The client handle of one connected server.
using McpSessionHandle = std::shared_ptr<McpClientSession>;

// What sessions take from the application: the transfer loop that drives HTTP sessions, the search
// path a server's program is looked up on (PATH, unless the server's own environment sets one), the
// folders an agent may write (asked again at each start; a server's program is never taken from
// one, where an agent could have left a program under its name), and how long each request of
// opening a session (the handshake, each page of the tool list) may take.
struct McpClientServices {
  http::LoopClient transfers;
  std::string search_path;
  std::function<std::vector<std::filesystem::path>()> agent_writable;
  std::chrono::milliseconds open_request_timeout{30'000};
  std::shared_ptr<platform::JailProbe> jail;  // how stdio servers are contained (stdio_transport.h)
};

// The protocol versions offered in a handshake: newest first, with the one asked for; no list at all
// is the legacy mode (the oldest version is asked for and any version this client speaks is taken;
// an HTTP server is then reached over the older HTTP+SSE transport).
struct McpVersionOffer {
  std::vector<std::string> versions;
  std::string preferred;
  bool legacy() const { return versions.empty(); }
};
McpVersionOffer current_version_offer();  // kOfferedProtocolVersions, preferring kPreferredProtocolVersion
McpVersionOffer legacy_version_offer();

// connect_mcp_session: starts the transport of `connection` (the server's program, or its HTTP
// address) and completes the handshake: `initialize`; the settled version handed to the transport
// (HTTP sends it with every later message); then `notifications/initialized`, waited for until the
// server has taken it, so that no later request overtakes it. Each step is bounded by
// services.open_request_timeout. Fails with "Could not start MCP server `<program>`: " and the
// system's reason, "initialize: " and the reason (the reply's error, with the protocol versions the
// server wants when it names them; the connection's end, a time-out, or a protocol version this
// client does not speak; of ErrorKind::kNoTransport when an HTTP address has no streamable
// transport, see http_transport.h), or
// "notifications/initialized: " and the reason; the transport is then ended again.
runtime::Task<Result<McpSessionHandle>> connect_mcp_session(McpVersionOffer offer, McpConnection connection,
                                                            McpClientServices services);

// connect_mcp_server: connect_mcp_session with the current offer; its failure is "MCP connect
// failed: " and the reason, at once (a server that refuses the protocol version, answers one this
// client does not speak or does not answer is not asked again, and a program is started once).
// Only an HTTP address that refuses the streamable transport's first POST with a 4xx status (not
// 401 or 403, nor a JSON-RPC error answering the request) is reached once more, in the legacy mode
// over the older HTTP+SSE transport: "MCP connect failed: <first>; legacy fallback: <second>" when
// that fails too.
runtime::Task<Result<McpSessionHandle>> connect_mcp_server(McpConnection connection, McpClientServices services);

// list_mcp_tools: `tools/list`, following the pagination cursor to the last page, each page bounded
// by `page_timeout`. Fails with "tools/list: " and the reason (a repeated cursor among them); entries
// without a name are skipped.
runtime::Task<Result<std::vector<McpTool>>> list_mcp_tools(McpSessionHandle session,
                                                           std::chrono::milliseconds page_timeout);

// call_mcp_tool: one `tools/call` of `tool` (the exact listed name) with `arguments` (left out when
// none) through `session`, turned into one text for the agent (render_mcp_tool_result). Without a
// time-out and a token it waits as long as the session lives; when `timeout` passes first it fails
// with "MCP request timed out after <n> seconds", when `cancel` fires first with "tools/call: the
// request was cancelled" (the server is told in both cases). A failure of the exchange is
// "tools/call: " and the reason, of ErrorKind::kSessionEnded when the server refused the call for a
// session it no longer knows (it did not run it; the session has ended). The session stays as it
// was otherwise.
runtime::Task<Result<std::string>> call_mcp_tool(McpSessionHandle session, std::string tool,
                                                 std::optional<Json> arguments,
                                                 std::optional<std::chrono::milliseconds> timeout,
                                                 std::optional<runtime::CancellationToken> cancel);

// The agent's text of a `tools/call` result: the content items (render_mcp_content_text), then the
// `structuredContent` two-space indented unless the text items already carry it (see
// text_carries_structured_content); with `isError` true the text is the error ("MCP tool `<tool>`
// returned an error with no content." when there is none), and a success with no text fails with
// "MCP tool `<tool>` returned no content. Refusing hollow success.".
Result<std::string> render_mcp_tool_result(std::string_view tool, const Json& result);

}  // namespace quorvex::mcp
