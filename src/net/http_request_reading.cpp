#include "net/http_request_reading.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include "net/http_request_head.h"
#include "support/text.h"

namespace quorvex::net {

namespace http = boost::beast::http;

constexpr std::string_view kMalformedBody = R"({"ok":false,"error":"Malformed HTTP request."})";
constexpr std::string_view kHeadTooLargeBody = R"({"ok":false,"error":"Request headers are too large."})";
constexpr std::string_view kBodyTooLargeBody = R"({"ok":false,"error":"Request body is too large."})";
constexpr std::string_view kCodingNotImplementedBody =
    R"({"ok":false,"error":"Transfer coding not implemented; only chunked is."})";
constexpr std::string_view kVersionNotSupportedBody =
    R"({"ok":false,"error":"HTTP version not supported; this server speaks HTTP/1.1."})";

void apply_limits(HttpRequestParser& parser, const HttpServerLimits& limits) {
  const auto head = std::min<std::size_t>(limits.max_header_bytes, std::numeric_limits<std::uint32_t>::max());
  parser.header_limit(static_cast<std::uint32_t>(head));
  parser.body_limit(static_cast<std::uint64_t>(limits.max_body_bytes));
}

HttpReadFailure classify_read_error(const boost::system::error_code& error) {
  if (error == http::error::header_limit) return HttpReadFailure::kHeadTooLarge;
  if (error == http::error::body_limit) return HttpReadFailure::kBodyTooLarge;
  // The client closed between requests or in the middle of one: nothing to answer.
  if (error == http::error::end_of_stream || error == http::error::partial_message) return HttpReadFailure::kClosed;
  if (error.category() == http::make_error_code(http::error::bad_method).category()) {
    return HttpReadFailure::kMalformed;
  }
  return HttpReadFailure::kClosed;
}

std::optional<HttpReadFailure> head_failure(const http::request<http::string_body>& message) {
  const auto fault = check_request_head(message);
  if (!fault) return std::nullopt;
  switch (*fault) {
    case RequestHeadFault::kMalformed:
      return HttpReadFailure::kMalformed;
    case RequestHeadFault::kCodingNotImplemented:
      return HttpReadFailure::kCodingNotImplemented;
  }
  return HttpReadFailure::kMalformed;
}

HttpRefusal refusal_for(HttpReadFailure failure) {
  switch (failure) {
    case HttpReadFailure::kMalformed:
      return {400, kMalformedBody};
    case HttpReadFailure::kHeadTooLarge:
      return {431, kHeadTooLargeBody};
    case HttpReadFailure::kBodyTooLarge:
      return {413, kBodyTooLargeBody};
    case HttpReadFailure::kCodingNotImplemented:
      return {501, kCodingNotImplementedBody};
    case HttpReadFailure::kVersionNotSupported:
      return {505, kVersionNotSupportedBody};
    case HttpReadFailure::kClosed:
      break;
  }
  return {};
}

HttpRequest to_http_request(http::request<http::string_body>& message, std::string peer_address) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  auto parts = split_request_target(request.target).value_or(RequestTargetParts{std::nullopt, request.target});
  const auto query = parts.origin.find('?');
  request.path = query == std::string::npos ? parts.origin : parts.origin.substr(0, query);
  request.headers.reserve(8);
  for (const auto& field : message) {
    std::string value(field.value());
    if (parts.authority && field.name() == http::field::host) value = *parts.authority;
    request.headers.push_back(HttpHeader{std::string(field.name_string()), std::move(value)});
  }
  if (parts.authority && message.count(http::field::host) == 0) {
    request.headers.push_back(HttpHeader{"Host", std::move(*parts.authority)});
  }
  request.body = std::move(message.body());
  request.peer_address = std::move(peer_address);
  return request;
}

bool expects_continue(const http::request<http::string_body>& message) {
  const auto expect = message.find(http::field::expect);
  return expect != message.end() && ascii_lower(std::string(expect->value())) == "100-continue";
}

HttpParseRun parse_http_requests(std::string_view bytes, const HttpServerLimits& limits, std::size_t piece_bytes) {
  HttpParseRun run;
  piece_bytes = std::max<std::size_t>(piece_bytes, 1);
  std::string pending;  // what the parser has not taken yet, as a connection's buffer holds it
  std::size_t offset = 0;
  std::optional<HttpRequestParser> parser;
  parser.emplace();
  apply_limits(*parser, limits);
  std::size_t head_bytes = 0;
  for (;;) {
    boost::system::error_code error;
    std::size_t used = 0;
    const bool in_head = !parser->is_header_done();
    if (!parser->got_some() && !pending.empty()) {
      const auto version = serve_request_line_version(pending.data(), pending.size());
      if (version == RequestLineVersion::kUnsupported) {
        run.failed = true;
        run.failure = HttpReadFailure::kVersionNotSupported;
        return run;
      }
      // The parser waits for the whole line before it looks at the version.
      if (version == RequestLineVersion::kIncomplete && pending.size() <= limits.max_header_bytes) {
        if (offset >= bytes.size()) {
          run.waiting = true;
          return run;
        }
        const auto piece = bytes.substr(offset, piece_bytes);
        offset += piece.size();
        pending.append(piece);
        continue;
      }
    }
    if (!pending.empty()) used = parser->put(boost::asio::buffer(pending), error);
    if (error == http::error::need_more) error = {};
    if (in_head) head_bytes += used;
    if (!error && in_head && parser->is_header_done() && head_over_limit(head_bytes, limits)) {
      error = http::error::header_limit;
    }
    if (error) {
      run.failed = true;
      run.failure = classify_read_error(error);
      return run;
    }
    if (in_head && parser->is_header_done()) {
      if (const auto refused = head_failure(parser->get())) {
        run.failed = true;
        run.failure = *refused;
        return run;
      }
    }
    pending.erase(0, used);
    if (parser->is_done()) {
      if (run.requests == 0) run.first_target = std::string(parser->get().target());
      ++run.requests;
      if (!parser->get().keep_alive()) return run;
      parser.emplace();
      apply_limits(*parser, limits);
      head_bytes = 0;
      continue;
    }
    if (used > 0) continue;  // the parser may take more of what it holds
    if (offset >= bytes.size()) {
      run.waiting = parser->got_some() || !pending.empty();
      return run;
    }
    const auto piece = bytes.substr(offset, piece_bytes);
    offset += piece.size();
    pending.append(piece);
  }
}

}  // namespace quorvex::net
