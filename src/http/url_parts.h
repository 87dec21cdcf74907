#pragma once
// An http(s) address split into its scheme, authority (userinfo, host, port)
// and path, for the callers that judge an address by its host.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::http {

struct UrlParts {
  std::string scheme;     // ASCII lower case; empty for a text without "scheme://"
  std::string authority;  // as written: from after "://" (or the start) to the path
  std::string userinfo;   // before the authority's "@", without it; empty when there is none
  std::string host;       // ASCII lower case, without the brackets of an IPv6 address; may be empty
  std::string port;       // the digits after the host's ":"; empty when there is none
  std::string path;       // as written: from the first "/", "?" or "#" after the authority to the end
};

// Splits the authority of an address ("user@host:port", "[::1]:8080"); none
// for garbage: more than one "@", a blank, control, "\", "/", "?" or "#"
// character, an unclosed "[", a bracket outside an IPv6 address, a bracketed
// host without ":" or with anything but ":port" after it, an unbracketed host
// with ":" in it, or a port that is not a number up to 65535.
std::optional<UrlParts> split_authority(std::string_view authority);

// Splits an address. "scheme://" is optional ("localhost:1234" is an
// authority alone); the first "://" must follow a scheme (a letter, then
// letters, digits, "+", "-" or "."). None for garbage, as split_authority.
std::optional<UrlParts> split_url(std::string_view url);

}  // namespace quorvex::http
