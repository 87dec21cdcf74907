#pragma once
// The program's one HTTP client (libcurl underneath). Blocking: call it from
// the runtime's blocking pool or a thread of its own.
//
//   http::HttpRequest request;
//   request.url = "https://example.com/api";
//   auto response = http::HttpClient().send(request);
//
// perform() tells failures apart by class (HttpFailureKind) for callers that
// word them themselves; a request may carry a cancellation token that ends
// the transfer promptly, even while no byte arrives, and time-outs for the
// response head and for gaps between body pieces.
//
// Every body is bounded (max_body_bytes, 32 MiB unless the request names
// another limit): the transfer ends as soon as the limit is crossed, so a
// runaway answer never sits whole in memory.
//
// TLS is verified against the system's certificate store. Only http and
// https are spoken, on the first request and on redirects.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cancellation.h"
#include "support/result.h"

namespace quorvex::http {

// The body limit of a request that names no other: room for any document a
// program reads whole, far below what would strain memory.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{32} << 20;

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Receives the response body piece by piece as it arrives; return false to
// abort the transfer.
using HttpBodySink = std::function<bool(std::string_view chunk)>;

// A body sent as the bytes of its pieces one after another, read from where they lie instead of
// joined into one string first: `keep` holds what the pieces point into until the exchange ends
// (libcurl reads them as it sends, and from the start again when it sends the body anew).
struct HttpBodyPieces {
  std::vector<std::string_view> pieces;
  std::shared_ptr<const void> keep;

  bool empty() const { return pieces.empty(); }
  std::size_t size() const;
};

struct HttpResponse;
// Receives the status and headers of the final response (after redirects)
// once they are complete, before any of its body; return false to abort.
using HttpHeadSink = std::function<bool(const HttpResponse& head)>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  // When it holds pieces, the body sent in place of `body`.
  HttpBodyPieces body_pieces;
  std::chrono::milliseconds timeout{0};              // whole exchange; 0: no limit
  std::chrono::milliseconds connect_timeout{15'000};  // 0: libcurl's default
  bool follow_redirects = true;                       // at most max_redirects
  long max_redirects = 10;                            // redirects followed at most
  bool https_only = false;                            // refuse plain http, redirects included
  // The largest body taken. Crossing it ends the transfer at once
  // (HttpFailureKind::too_large) after its first max_body_bytes bytes were
  // delivered. 0: no limit, for a long stream read through `on_body`, whose
  // receiver bounds what it keeps.
  std::size_t max_body_bytes = kDefaultMaxBodyBytes;
  // The same for the body of a final response whose status is not 2xx (an
  // error text, say); 0: max_body_bytes applies.
  std::size_t max_error_body_bytes = 0;
  // When set, the body is handed to the sink and HttpResponse::body stays empty.
  HttpBodySink on_body;
  HttpHeadSink on_head;
  // Ends the transfer (HttpFailureKind::cancelled) when cancelled, also while
  // the connection is silent.
  std::optional<runtime::CancellationToken> cancel;
  // Time allowed from the start until the final response head is complete;
  // the body is not bounded by it. 0: no limit.
  std::chrono::milliseconds head_timeout{0};
  // Longest silence allowed once the head has arrived: between the head and
  // the first body piece and between body pieces. 0: no limit.
  std::chrono::milliseconds idle_timeout{0};
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // of the final response (after redirects), in arrival order
  std::string body;

  // First header of that name (case-insensitive), or nullptr.
  const std::string* header(std::string_view name) const;
};

// The class of a failed exchange, in the order a caller should test them.
enum class HttpFailureKind {
  too_large,  // the body crossed the request's limit; the response holds its head and first bytes
  body,       // the response head arrived; reading or decoding its body failed
  timeout,    // a time-out of the request or of the connection
  connect,    // resolving, connecting, the TLS handshake or sending the request failed
  cancelled,  // the request's cancellation token fired
  other,
};

struct HttpFailure {
  HttpFailureKind kind = HttpFailureKind::other;
  std::string text;  // libcurl's text or our own; never holds header values
};

// The response, or the failure that ended the exchange.
struct HttpOutcome {
  HttpResponse response;  // meaningful when ok(); on a failure, what had arrived
  std::optional<HttpFailure> failure;

  bool ok() const { return !failure.has_value(); }
};

class HttpClient {
 public:
  HttpClient();

  // A transport failure (no connection, TLS, time-out, body too large) is an
  // error carrying libcurl's text; any HTTP status is a response.
  Result<HttpResponse> send(const HttpRequest& request) const;

  // The same exchange with the failure's class kept.
  HttpOutcome perform(const HttpRequest& request) const;

 private:
  std::string user_agent_;
};

// A byte count as a limit is worded: "32 MiB", "64 KiB", else "100 bytes".
std::string byte_count_text(std::size_t bytes);

// The product's user agent: "Quorvex/<version>".
std::string default_user_agent();

}  // namespace quorvex::http
