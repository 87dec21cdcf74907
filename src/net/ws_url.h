#pragma once
// The parts of a WebSocket address (ws:// or wss://): host, port and the request target (path and
// query), and whether a host name is this machine's loopback.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/loopback_host.h"
#include "support/result.h"

namespace quorvex::net {

struct WsUrl {
  bool tls = false;  // wss://: the connection is TLS, verified against the system's authorities
  std::string host;  // an IPv6 address without its brackets
  std::uint16_t port = 80;
  std::string target = "/";  // path and query, always starting with "/"
};

// Reads "ws://host[:port][/path]" (port 80 when left out) and "wss://host[:port][/path]" (port
// 443). Other schemes and malformed addresses fail with "Not a WebSocket address: <url>".
Result<WsUrl> parse_ws_url(std::string_view url);

// Whether `host` (as WsUrl holds it) names this machine's loopback (support/loopback_host.h).
using quorvex::is_loopback_host;

}  // namespace quorvex::net
