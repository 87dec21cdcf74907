#pragma once
// Reading one HTTP/1.1 request: the parser set to the server's limits, what a failed read means
// for the connection, and the request handed to a handler.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/system/error_code.hpp>

#include "net/http_server.h"

namespace quorvex::net {

using HttpRequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Sets the parser's head and body limits. The parser bounds the request line and the header fields
// each by the head limit, so a head read whole must still be measured with head_over_limit().
void apply_limits(HttpRequestParser& parser, const HttpServerLimits& limits);

// Whether a head of `head_bytes` (request line, fields and the blank line) is over the limit.
inline bool head_over_limit(std::size_t head_bytes, const HttpServerLimits& limits) {
  return head_bytes > limits.max_header_bytes;
}

// What a failed read of a request means.
enum class HttpReadFailure {
  kClosed,         // the client went away, timed out or the read was cancelled: close, no answer
  kMalformed,      // 400
  kHeadTooLarge,   // 431
  kBodyTooLarge,   // 413
  kCodingNotImplemented,  // 501: a transfer coding other than chunked
  kVersionNotSupported,   // 505: HTTP/2.0 or above
};

HttpReadFailure classify_read_error(const boost::system::error_code& error);

// The failure a head the parser took is still refused for (request_head.h), or none.
std::optional<HttpReadFailure> head_failure(const boost::beast::http::request<boost::beast::http::string_body>& message);

// The server's own answer to a failed read (status and JSON body); none for kClosed.
struct HttpRefusal {
  unsigned status = 0;
  std::string_view body;
};
HttpRefusal refusal_for(HttpReadFailure failure);

// The handler's view of a parsed request; the body is moved out of the message. A target in
// absolute form gives the path, and its authority is the request's Host.
HttpRequest to_http_request(boost::beast::http::request<boost::beast::http::string_body>& message,
                            std::string peer_address);

// Whether the client waits for "100 Continue" before it sends the body.
bool expects_continue(const boost::beast::http::request<boost::beast::http::string_body>& message);

// Parses requests from `bytes` as a connection would receive them, in pieces of at most
// `piece_bytes`, one request after another while they are kept alive. Stops at the first failure
// or when the bytes run out; for tests and fuzzing of the reading above.
struct HttpParseRun {
  std::size_t requests = 0;             // requests read whole
  bool failed = false;                  // a failure ended the run
  HttpReadFailure failure = HttpReadFailure::kClosed;
  bool waiting = false;                 // the bytes ran out in the middle of a request
  std::string first_target;             // the target of the first request read whole
};
HttpParseRun parse_http_requests(std::string_view bytes, const HttpServerLimits& limits, std::size_t piece_bytes);

}  // namespace quorvex::net
