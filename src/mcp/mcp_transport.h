#pragma once
// How JSON-RPC messages travel between this client and one MCP server: over a child process's
// standard streams, over streamable HTTP, or over the older HTTP+SSE transport. The session
// (mcp_client_session.h) owns one transport and hears from it through TransportEvents.
//
// The events run on the transport's own thread (the child's I/O thread, the HTTP transfer loop), or
// inside send() for a message that cannot even start on its way; they must not block, and send()
// is never called while a lock they take is held.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::mcp {

// "MCP server ended the session (<reason>)": why a connection ends whose session the server no longer knows.
inline std::string session_ended_text(std::string_view reason) {
  return "MCP server ended the session (" + std::string(reason) + ")";
}

struct TransportEvents {
  // One message from the server (already parsed).
  std::function<void(Json message)> message;
  // The request with this id could not be delivered, or its reply cannot come. The kind is
  // ErrorKind::kSessionEnded when the server refused it for a session it no longer knows (it did not
  // run it; the connection then ends).
  std::function<void(std::int64_t request_id, Err reason)> request_failed;
  // The connection ended: no more messages will come. At most once.
  std::function<void(std::string reason)> closed;
  // Everything the transport held is released (the child's process group is gone). Once, after `closed`.
  std::function<void()> stopped;
};

class McpTransport {
 public:
  virtual ~McpTransport() = default;

  // Starts the transport; the events may run from then on. The failure when it cannot start (the
  // program cannot be run, say); no event runs then.
  virtual Status start(TransportEvents events) = 0;

  // Sends one message; `request_id` names the request it carries (none for notifications and
  // replies). Never blocks; a failure comes back as request_failed or closed.
  virtual void send(std::string text, std::optional<std::int64_t> request_id) = 0;

  // Sends one notification and reports, once, when the server has taken it (over HTTP: the POST
  // was answered with a success) or why it did not. The report may run inside this call. A
  // transport whose messages reach the server in the order they are sent reports at once.
  virtual void send_acknowledged(std::string text, std::function<void(Status taken)> taken) {
    send(std::move(text), std::nullopt);
    taken({});
  }

  // The caller no longer waits for the reply to this request (an HTTP exchange carrying it ends).
  virtual void abandon(std::int64_t request_id) { (void)request_id; }

  // The protocol version the handshake settled on (HTTP transports send it with every request).
  virtual void set_protocol_version(const std::string& version) { (void)version; }

  // Ends the connection without blocking; `closed` (unless it ran already) and `stopped` follow.
  // Idempotent.
  virtual void stop() = 0;
};

}  // namespace quorvex::mcp
