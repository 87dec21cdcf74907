#include "net/ws_url.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace quorvex::net {

namespace {

constexpr std::string_view kPlainScheme = "ws://";
constexpr std::string_view kTlsScheme = "wss://";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<WsUrl> parse_ws_url(std::string_view url) {
  const auto refuse = [&] { return Err("Not a WebSocket address: " + std::string(url)); };
  WsUrl parsed;
  std::string_view rest;
  if (starts_with(url, kTlsScheme)) {
    parsed.tls = true;
    parsed.port = 443;
    rest = url.substr(kTlsScheme.size());
  } else if (starts_with(url, kPlainScheme)) {
    rest = url.substr(kPlainScheme.size());
  } else {
    return refuse();
  }
  const auto slash = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    parsed.target = std::string(rest.substr(slash));
    if (parsed.target.front() == '?') parsed.target.insert(0, "/");
  }
  if (authority.empty() || authority.find('@') != std::string_view::npos) return refuse();
  std::string_view host = authority;
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return refuse();
    host = authority.substr(1, close - 1);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':') return refuse();
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    authority = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  }
  if (host.empty()) return refuse();
  if (!authority.empty()) {
    const std::string_view digits = authority.substr(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value == 0 ||
        value > 65535) {
      return refuse();
    }
    parsed.port = static_cast<std::uint16_t>(value);
  }
  parsed.host = std::string(host);
  return parsed;
}

}  // namespace quorvex::net
