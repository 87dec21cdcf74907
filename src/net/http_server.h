#pragma once
// A small HTTP/1.1 server (Boost.Beast) on the runtime's tasks, for local peers: it listens on one
// loopback address, serves each connection as a task of its own, and hands every request, read
// whole and within the limits below, to one handler. Its listener and connections live on a strand
// each of the runtime's workers, or on a few threads given to it (Runtime::dedicated_thread): the
// listener on the first, each connection on one of them for its whole life, so a request goes from
// read to answer without waking another thread.
//
//   auto bound = HttpServer::bind_first_free(runtime, "127.0.0.1", 17834, 17850, HttpServerLimits{});
//   // (*bound)->port() is the port it took
//   co_await (*bound)->serve(stop, [](HttpRequest request, HttpResponder& respond) -> Task<void> {
//     co_await respond.send(HttpResponse::json(200, R"({"ok":true})"));
//   });
//
// A handler answers once with send(), or streams: start_stream() writes the head (no length, the
// connection closes when the stream ends) and write() each piece (a server-sent event, say). A
// handler that returns without answering gets a 500. Keep-alive is honoured; the server closes a
// connection after an answer that asked for it, or one it could not read.
//
// What the server answers by itself, before any handler runs:
//   - a request it cannot parse: 400 {"ok":false,"error":"Malformed HTTP request."}; so is an
//     HTTP/1.1 request without a Host, any request with two, and a transfer coding list that does
//     not end in one "chunked";
//   - a transfer coding other than chunked (before it): 501 {"ok":false,"error":"Transfer coding not
//     implemented; only chunked is."};
//   - HTTP/2.0 or above: 505 {"ok":false,"error":"HTTP version not supported; this server speaks
//     HTTP/1.1."} (a higher minor version of HTTP/1 is served as 1.1);
//   - a head over `max_header_bytes`: 431 {"ok":false,"error":"Request headers are too large."};
//   - a body over `max_body_bytes`: 413 {"ok":false,"error":"Request body is too large."};
//   - a head not read whole within `header_timeout` (from its first byte, or from the end of the
//     previous answer on a kept-alive connection), or a body not read within `body_timeout`: the
//     connection is closed without an answer;
//   - more than `max_connections` open at once: a new one takes the place of the connection that has
//     waited longest for its next request (or is slowest to send one), which is closed; when every
//     connection is being answered, the new one is closed at once. Idle connections never keep a
//     client from an answer.
// An answer (or a stream piece) that the client does not take within `write_timeout` closes the
// connection, so a client that never reads holds nothing for long.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::net {

struct HttpServerLimits {
  std::size_t max_header_bytes = 16 * 1024;
  std::size_t max_body_bytes = 8 * 1024 * 1024;
  std::chrono::milliseconds header_timeout{10'000};
  std::chrono::milliseconds body_timeout{30'000};
  std::chrono::milliseconds write_timeout{30'000};
  std::size_t max_connections = 512;
  // The tag of the server's diagnostics (support/diag.h), e.g. "[vantor-peer] ".
  std::string diag_tag = "[http-server] ";
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;  // "GET", "POST", ... as sent
  std::string target;  // the request target as sent ("/v1/ready?x=1", "http://127.0.0.1:17834/v1/ready")
  std::string path;    // the target's path, without its query (of the absolute form too)
  std::vector<HttpHeader> headers;  // with a target in absolute form, Host holds its authority
  std::string body;
  std::string peer_address;  // "127.0.0.1:54321"

  // The first header of that name (ASCII case ignored), or none.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
  unsigned status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<HttpHeader> headers;  // extra headers

  static HttpResponse json(unsigned status, std::string body);
};

// What a handler answers through; it lives for the one request. The handler may hand it to another
// task that it awaits (its writes then go over to the connection's executor); one call at a time.
class HttpResponder {
 public:
  virtual ~HttpResponder() = default;
  // Sends the whole answer. Fails (the cause as text) when the connection is gone or too slow.
  virtual runtime::Task<Status> send(HttpResponse response) = 0;
  // The same for an answer of `status` with a JSON body and no extra headers, the body held by the
  // caller until the send returns (a text made once and sent to many, say).
  virtual runtime::Task<Status> send_json(unsigned status, std::string_view body) = 0;
  // Writes the head of a streamed answer: `status`, `content_type`, the extra headers, no length;
  // the connection closes when the handler returns.
  virtual runtime::Task<Status> start_stream(unsigned status, std::string content_type,
                                             std::vector<HttpHeader> headers = {}) = 0;
  // Writes one piece of a started stream, flushed at once.
  virtual runtime::Task<Status> write(std::string piece) = 0;
  // Cancelled when the client goes away (its side of the connection closes) or the server stops:
  // a streaming handler waits on it beside its own source.
  virtual runtime::CancellationToken gone() const = 0;
  virtual bool answered() const = 0;
};

using HttpHandler = std::function<runtime::Task<void>(HttpRequest, HttpResponder&)>;

// A plain GET's head as the connection holds it (http_plain_head.h), for a quick handler: its texts
// point into the connection's buffer and last only for the call.
struct HttpHeaderView {
  std::string_view name;
  std::string_view value;  // without the white space around it
};
struct HttpHeadView {
  std::string_view method;  // "GET"
  std::string_view target;  // in origin form, as sent: "/v1/ready", "/v1/ready?x=1"
  std::vector<HttpHeaderView> headers;

  // The first header of that name (ASCII case ignored), or none.
  std::optional<std::string_view> header(std::string_view name) const;
};

// An answer given at once: `status` with the JSON `body`, a text that lives as long as the server.
struct HttpQuickAnswer {
  unsigned status = 200;
  std::string_view body;
};

// Asked first for each plain GET (http_plain_head.h), on the connection's thread and without a task:
// an answer sends it as the handler's send_json(status, body) would, none hands the request to the
// handler as usual. It must not wait on anything. On a server of threads of its own, a connection
// answered so waits for its next request with a read that answers the next quick one at once: its own
// while its thread serves few connections, else in its thread's quick lane (quick_lane.h) beside the
// others answered so; it leaves for any request the quick handler does not take.
using HttpQuickHandler = std::function<std::optional<HttpQuickAnswer>(const HttpHeadView&)>;

class HttpServer {
 public:
  // Listens on `address` and the first port from `first_port` to `last_port` (both included,
  // ascending) that can be bound; a busy port is skipped. A `first_port` of 0 lets the system pick
  // one. The error text of the last failed bind when none can be bound.
  static Result<std::unique_ptr<HttpServer>> bind_first_free(runtime::Runtime& runtime, const std::string& address,
                                                             std::uint16_t first_port, std::uint16_t last_port,
                                                             HttpServerLimits limits = {});
  // The same with the listener and every connection on `home`, the executor of a single thread
  // (Runtime::dedicated_thread); serve() is then awaited from a task on it. A handler runs there
  // too: what may take long it hands to other tasks and awaits.
  static Result<std::unique_ptr<HttpServer>> bind_first_free_on(runtime::Runtime& runtime, runtime::Executor home,
                                                                const std::string& address, std::uint16_t first_port,
                                                                std::uint16_t last_port, HttpServerLimits limits = {});
  // The same over several such threads (at least one): the listener lives on the first, and each
  // new connection goes to the one that serves the fewest connections then (the first of those
  // that serve equally few) and stays there; serve() is awaited from a task on the first.
  static Result<std::unique_ptr<HttpServer>> bind_first_free_on(runtime::Runtime& runtime,
                                                                std::vector<runtime::Executor> homes,
                                                                const std::string& address, std::uint16_t first_port,
                                                                std::uint16_t last_port, HttpServerLimits limits = {});
  // Destroy it once serve() has returned (or was never called).
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;

  // Accepts connections until `stop` is cancelled (or the runtime shuts down), each served as a task
  // of the server's own group; an accept error is written as a diagnostic ("<diag_tag>accept error:
  // <cause>") and accepting goes on. When it returns the listener is closed and every
  // connection is cancelled; their tasks are not waited for.
  runtime::Task<void> serve(runtime::CancellationToken stop, HttpHandler handler);
  // The same, `quick` asked first for each plain GET (HttpQuickHandler).
  runtime::Task<void> serve(runtime::CancellationToken stop, HttpHandler handler, HttpQuickHandler quick);

  // How many connections are open now (for tests and benches).
  std::size_t open_connections() const;

  struct State;

 private:
  explicit HttpServer(std::shared_ptr<State> state);
  static Result<std::unique_ptr<HttpServer>> bind(runtime::Runtime& runtime, std::vector<runtime::Executor> homes,
                                                  const std::string& address, std::uint16_t first_port,
                                                  std::uint16_t last_port, HttpServerLimits limits);
  std::shared_ptr<State> state_;
};

}  // namespace quorvex::net
