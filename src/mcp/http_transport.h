#pragma once
// MCP servers reached over HTTP, each exchange driven by the HTTP client's transfer loop.
//
// Streamable HTTP: every message is POSTed to the server's address (Accept: application/json,
// text/event-stream); a request's reply comes back as one JSON body or inside an event stream that
// may carry the server's own messages before it. A stream that ends before the reply came, having
// named an event id, is taken up again as the transport's resumability rules say: after the
// reconnection time the server named (`retry`; else a second) a GET with Last-Event-ID, on whose
// stream the server sends the rest. An address that refuses the first POST with a 4xx status has no
// streamable transport (ErrorKind::kNoTransport), unless it refused the credentials (401, 403) or
// answered the request itself with a JSON-RPC error. The session id the server hands out with its
// first reply (Mcp-Session-Id) and the settled protocol version (MCP-Protocol-Version) go with
// every later message; closing the transport ends the session on the server with a DELETE.
//
// The older HTTP+SSE transport (the legacy mode): a GET opens one event stream that first names
// the address for POSTing messages (an `endpoint` event, accepted only on the stream's own origin)
// and then carries every message of the server.

#include <memory>
#include <string>

#include "http/http_client.h"
#include "http/transfer_loop.h"
#include "mcp/mcp_transport.h"

namespace quorvex::mcp {

struct HttpLaunch {
  std::string url;
  http::HttpHeaders headers;  // sent with every exchange
  http::LoopClient transfers;
};

std::unique_ptr<McpTransport> make_streamable_http_transport(HttpLaunch launch);
std::unique_ptr<McpTransport> make_legacy_sse_transport(HttpLaunch launch);

// Where a legacy server's `endpoint` event points, resolved against the stream's address; none when
// it points to another scheme, host or port.
std::optional<std::string> resolve_message_endpoint(std::string_view stream_url, std::string_view endpoint);

}  // namespace quorvex::mcp
