#pragma once
// A WebSocket client connection (text messages) on the runtime's tasks, plain (ws://) or over TLS
// (wss://).
//
//   auto opened = co_await WebSocketClient::connect("ws://127.0.0.1:9222/devtools/browser/x", 5s);
//   co_await (*opened)->send_text(R"({"id":1,"method":"Browser.getVersion"})");
//   auto read = co_await (*opened)->read_text(40ms);   // kNothing: no message within the wait
//   co_await (*opened)->close();
//
// Messages are read as they arrive, in the background, and kept until read_text() takes them, so a
// read that waits in vain loses nothing. One task reads at a time; sends may come from any task and
// go out one after the other. Pings from the other side are answered with pongs as they arrive.
// Dropping the object drops the connection.
//
// Every connection has a largest message it takes (`max_message_bytes`): a frame whose header
// announces more, or a message whose frames add up to more, fails the connection with "message too
// big (the limit is <limit>)" as soon as that is known (the body is never read), after a close
// frame with the status code 1009. While the messages not yet taken hold that many bytes, no more
// is read.
//
// A send goes out in pieces, and one that moves nothing for the connection's stall limit (by
// default kDefaultSendStallLimit; set_send_stall_limit() changes it) ends the connection: the other
// side takes nothing of it (it stopped reading, or the link is dead), and without the bound the send
// and every send queued behind it would wait for ever. The send, and any read after it, fail with
// "the other side took nothing of a send for <n> seconds".
//
// A wss:// connection trusts the system's certificate authorities (OpenSSL's default verify paths,
// read when connect() is called, so SSL_CERT_FILE and SSL_CERT_DIR apply) and checks that the
// server's certificate names the address's host; nothing is sent before the certificate verified.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::net {

struct WsRead {
  enum class Kind {
    kText,       // `text` is the message
    kNothing,    // no message arrived within the wait
    kClosed,     // the connection is closed (by either side); no message is left
    kFailed,     // the connection broke; `text` is the cause
    kCancelled,  // the caller's token was cancelled while waiting
  };
  Kind kind = Kind::kNothing;
  std::string text;
  // For kClosed: whether the closing handshake happened (a close frame came from the other side),
  // or the stream just ended (false).
  bool close_frame = true;
  // For kClosed with a close frame: its status code (0 when it carried none) and its reason.
  int close_code = 0;
  std::string close_reason;
};

// What close() sends in its close frame.
enum class WsCloseCode {
  kNormal,  // the status code 1000
  kNone,    // no status code: an empty close frame
};

// The largest message of a connection that names none: a full-page screenshot in base64 fits.
inline constexpr std::size_t kDefaultMaxMessageBytes = std::size_t{256} << 20;  // 256 MiB

// How long a send may move nothing before the connection ends, unless set otherwise.
inline constexpr std::chrono::milliseconds kDefaultSendStallLimit{30000};
// How the failure of a send that moved nothing for the stall limit begins.
inline constexpr std::string_view kStalledSendPrefix = "the other side took nothing of a send for ";

class WebSocketClient {
 public:
  // Connects to a ws:// or wss:// address and completes the opening handshakes within `timeout`.
  // Fails with "Could not connect to <url>: <cause>", "TLS handshake with <url> failed: <cause>" (a
  // certificate that does not verify among the causes), "WebSocket handshake with <url> failed:
  // <cause>" (from a server that answered without upgrading, "the server answered 503 Service
  // Unavailable"), "Not a WebSocket address: <url>", or "The connection attempt was stopped." when
  // `cancel` is cancelled.
  //
  // A wss:// address loads the system's authorities (tens of milliseconds of file reading) where
  // this runs; the overload with the runtime loads them on its blocking pool instead.
  static runtime::Task<Result<std::unique_ptr<WebSocketClient>>> connect(
      std::string url, std::chrono::milliseconds timeout, runtime::CancellationToken cancel = {},
      std::size_t max_message_bytes = kDefaultMaxMessageBytes);
  static runtime::Task<Result<std::unique_ptr<WebSocketClient>>> connect(
      runtime::Runtime& runtime, std::string url, std::chrono::milliseconds timeout,
      runtime::CancellationToken cancel = {}, std::size_t max_message_bytes = kDefaultMaxMessageBytes);

  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Sends one text message; the cause as text when the connection cannot take it.
  runtime::Task<Status> send_text(std::string text);

  // The next message, waiting up to `wait` for one (a wait of zero only takes what has arrived).
  runtime::Task<WsRead> read_text(std::chrono::milliseconds wait, runtime::CancellationToken cancel = {});

  // Sends the closing handshake and waits (a few seconds at most) for the other side's answer.
  runtime::Task<void> close(WsCloseCode code = WsCloseCode::kNormal);

  // True once the connection has ended (closed or broken), whether or not messages are left to read.
  bool ended() const;

  // Sends a ping frame (after the send in progress, if any); the cause as text when it cannot go.
  runtime::Task<Status> send_ping();

  // How long a send may move nothing before the connection ends (from the next look on).
  void set_send_stall_limit(std::chrono::milliseconds limit);

  // When anything last came from the other side (a message, a ping or a pong frame, any frame of
  // a message), counted from the opening handshake.
  std::chrono::steady_clock::time_point last_heard() const;

  struct State;

 private:
  explicit WebSocketClient(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quorvex::net
