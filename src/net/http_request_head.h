#pragma once
// What a request's head must hold before it is served, beyond what the parser checks: the HTTP
// version on the request line, exactly one Host, transfer codings the server knows, and the route
// and authority of a target sent in absolute form ("http://127.0.0.1:17834/v1/ready").

#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorvex::net {

// What the request line of a request says of its version, looked at before the parser reads it.
enum class RequestLineVersion {
  kIncomplete,   // the line is not all there yet
  kServed,       // 1.0 or 1.1 (a higher minor version of 1 has been rewritten to 1.1), or left to the parser
  kUnsupported,  // HTTP/2.0 or above: answered 505
};

// Looks at the first line of `bytes` (what a connection has received of a request, from its start)
// and rewrites an "HTTP/1.<minor>" with a minor version above 1 to "HTTP/1.1" in place, so that it
// is served as the highest version this server speaks. Anything else the parser judges.
RequestLineVersion serve_request_line_version(char* bytes, std::size_t size);

// Why a parsed head cannot be served.
enum class RequestHeadFault {
  kMalformed,               // 400: no Host in HTTP/1.1, two Hosts, a Host or absolute target that is no authority,
                            // a transfer coding list that does not end in one "chunked"
  kCodingNotImplemented,    // 501: a transfer coding other than chunked
};

// Whether a Host value (or the authority of an absolute target) is made of an authority's characters only.
bool is_request_authority(std::string_view text);

std::optional<RequestHeadFault> check_request_head(
    const boost::beast::http::request<boost::beast::http::string_body>& message);

// A target split into the authority it names (absolute form only) and its path and query.
struct RequestTargetParts {
  std::optional<std::string> authority;  // "127.0.0.1:17834" of "http://127.0.0.1:17834/v1/ready"
  std::string origin;                    // "/v1/ready?x=1": the path and query, "/" for none
};

// None for a target in absolute form whose authority is empty or holds user information, or whose
// scheme is not http or https; any other target is taken as it is (origin form, "*").
std::optional<RequestTargetParts> split_request_target(std::string_view target);

}  // namespace quorvex::net
