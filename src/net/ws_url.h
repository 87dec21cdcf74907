#pragma once
// The parts of a ws:// address: host, port and the request target (path and query).

#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::net {

struct WsUrl {
  std::string host;
  std::uint16_t port = 80;
  std::string target = "/";  // path and query, always starting with "/"
};

// Reads "ws://host[:port][/path]". Other schemes (wss:// included) and malformed addresses fail
// with "Not a ws:// address: <url>".
Result<WsUrl> parse_ws_url(std::string_view url);

}  // namespace quorvex::net
