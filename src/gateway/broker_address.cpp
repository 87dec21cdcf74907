#include "gateway/broker_address.h"

#include <string>

#include "support/text.h"

namespace quorvex::gateway {
namespace {

constexpr std::string_view kPlain = "ws://";
constexpr std::string_view kSecure = "wss://";

// The host of "ws://host[:port][/path]", brackets of an IPv6 literal removed.
std::string host_of(std::string_view rest) {
  const auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    return std::string(authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

bool is_loopback_host(const std::string& host) {
  const std::string lower = ascii_lower(host);
  if (lower == "localhost" || lower == "::1") return true;
  // 127.0.0.0/8 written as a dotted quad.
  if (lower.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char c : lower) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace

Status check_broker_address(std::string_view url) {
  const std::string address = ascii_lower(trim_white_space(url));
  if (address.rfind(kSecure, 0) == 0) {
    if (host_of(std::string_view(address).substr(kSecure.size())).empty()) {
      return Err("The Remote Control broker address has no host.");
    }
    return {};
  }
  if (address.rfind(kPlain, 0) == 0) {
    const std::string host = host_of(std::string_view(address).substr(kPlain.size()));
    if (host.empty()) return Err("The Remote Control broker address has no host.");
    if (!is_loopback_host(host)) {
      return Err("Remote Control sends its secrets to a broker only over wss://; plain ws:// is allowed only to this machine.");
    }
    return {};
  }
  return Err("The Remote Control broker address must start with ws:// or wss://.");
}

}  // namespace quorvex::gateway
