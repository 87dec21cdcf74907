#pragma once
// Whether a host, as an address names it, is this machine's loopback: an IPv4 address in
// 127.0.0.0/8 (also mapped into IPv6), the IPv6 address ::1, or "localhost" in any letter case.
// Names are never looked up, so any other name is not loopback here.

#include <string_view>

namespace quorvex {

bool is_loopback_host(std::string_view host);

}  // namespace quorvex
