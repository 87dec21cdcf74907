#pragma once
// A connected MCP server: the JSON-RPC 2.0 peer over one transport. It numbers the requests it
// sends, matches the server's replies to them, answers the server's own requests (a ping; every
// other method is refused as not found, for this client offers the server no capabilities) and
// fails every waiting request when the connection ends.
//
// Shared by reference count: a caller takes its own reference (mcp_session_handle) and keeps using
// it after it let go of the registry; several requests may wait on one session at once. Closing
// ends the transport (for a child process: its whole process group) and waits until that is done.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mcp/mcp_transport.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::mcp {

// What the handshake returned.
struct McpServerHello {
  std::string protocol_version;
  Json capabilities = Json::object();
  Json server_info = Json::object();  // name, version, ...
  std::optional<std::string> instructions;
};

// Bounds of one request: none of either waits for ever.
struct RequestLimits {
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<runtime::CancellationToken> cancel;
};

// "MCP request timed out after 45 seconds" (whole seconds), else "... after 1500 milliseconds".
std::string request_timed_out_text(std::chrono::milliseconds timeout);
inline constexpr const char* kRequestCancelled = "the request was cancelled";

class McpClientSession : public std::enable_shared_from_this<McpClientSession> {
 public:
  // Starts the transport; its failure text when it cannot start.
  static Result<std::shared_ptr<McpClientSession>> start(std::unique_ptr<McpTransport> transport);
  ~McpClientSession();
  McpClientSession(const McpClientSession&) = delete;
  McpClientSession& operator=(const McpClientSession&) = delete;

  // Sends a request and waits for its result (the `result` member of the reply). Fails with
  // "MCP error <code>: <message>" for an error reply, with the connection's end when it ends first,
  // with request_timed_out_text() or kRequestCancelled when a limit ends the wait; the server is then
  // told the request is cancelled.
  runtime::Task<Result<Json>> request(std::string method, Json params, RequestLimits limits = {});

  // Sends a notification.
  void notify(std::string method, std::optional<Json> params = std::nullopt);

  // Sends a notification and waits until the server has taken it (see
  // McpTransport::send_acknowledged), so that nothing sent later can overtake it. Fails with the
  // transport's reason, the connection's end, request_timed_out_text() or kRequestCancelled.
  runtime::Task<Status> notify_taken(std::string method, std::optional<Json> params, RequestLimits limits);

  // The protocol version the handshake settled on, for the transport to send with every later message.
  void set_protocol_version(const std::string& version);

  // Ends the connection and waits until the transport has let everything go. Idempotent.
  runtime::Task<void> close();
  // The same in two steps, blocking the calling thread in the second (at exit; never on a runtime
  // worker): ending many sessions at once, then waiting for each.
  void begin_close();
  void wait_closed();
  void close_now() {
    begin_close();
    wait_closed();
  }

  // True once the connection has ended (the server went away, or close()).
  bool closed() const;
  // Why it ended; empty while it is open.
  std::string closed_reason() const;

  const McpServerHello& hello() const { return hello_; }
  void set_hello(McpServerHello hello);

 private:
  struct Pending;
  struct Core;
  explicit McpClientSession(std::shared_ptr<Core> core);
  static runtime::Task<Result<Json>> wait_reply(std::shared_ptr<Pending> pending);
  // The outcome of `pending` within the limits; none, with `given_up` set, when a limit ended the wait.
  static runtime::Task<std::optional<Result<Json>>> wait_within(std::shared_ptr<Pending> pending,
                                                                RequestLimits limits,
                                                                std::optional<std::string>& given_up);

  std::shared_ptr<Core> core_;
  McpServerHello hello_;
};

}  // namespace quorvex::mcp
