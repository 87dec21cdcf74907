#pragma once
// The parts of a WebSocket address (ws:// or wss://): host, port and the request target (path and
// query), and whether a host name is this machine's loopback.

#include <cstdint>
#include <string>
#include <string_view>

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

// Whether `host` (as WsUrl holds it) names this machine's loopback: an IPv4 address in
// 127.0.0.0/8 (also mapped into IPv6), the IPv6 address ::1, or "localhost" in any letter case.
// Other names are not looked up, so they are never loopback here.
bool is_loopback_host(std::string_view host);

}  // namespace quorvex::net
