#include "http/url_parts.h"

#include <algorithm>
#include <utility>

namespace quorvex::http {
namespace {

constexpr std::size_t kPortDigits = 5;
constexpr unsigned kLargestPort = 65535;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_scheme(std::string_view text) {
  if (text.empty() || !is_letter(text.front())) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
}

bool is_port(std::string_view text) {
  if (text.size() > kPortDigits || !std::all_of(text.begin(), text.end(), is_digit)) return false;
  unsigned value = 0;
  for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
  return value <= kLargestPort;
}

// Characters an authority never holds (the path, query and fragment start after it).
bool has_garbage_character(std::string_view authority) {
  return std::any_of(authority.begin(), authority.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f || c == '\\' || c == '/' || c == '?' || c == '#';
  });
}

}  // namespace

std::optional<UrlParts> split_authority(std::string_view authority) {
  if (has_garbage_character(authority)) return std::nullopt;
  UrlParts parts;
  parts.authority = std::string(authority);
  std::string_view rest = authority;
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    if (rest.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    parts.userinfo = std::string(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  std::string_view host;
  std::string_view after_host;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
    if (host.find(':') == std::string_view::npos) return std::nullopt;
    after_host = rest.substr(close + 1);
    if (!after_host.empty() && after_host.front() != ':') return std::nullopt;
  } else {
    const std::size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    after_host = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  }
  if (!after_host.empty()) {
    after_host.remove_prefix(1);  // the ":"
    if (!is_port(after_host)) return std::nullopt;
    parts.port = std::string(after_host);
  }
  parts.host = lowered(host);
  return parts;
}

std::optional<UrlParts> split_url(std::string_view url) {
  std::string scheme;
  std::string_view rest = url;
  if (const std::size_t mark = url.find("://"); mark != std::string_view::npos) {
    if (!is_scheme(url.substr(0, mark))) return std::nullopt;
    scheme = lowered(url.substr(0, mark));
    rest.remove_prefix(mark + 3);
  }
  const std::size_t path_start = std::min(rest.find_first_of("/?#"), rest.size());
  std::optional<UrlParts> parts = split_authority(rest.substr(0, path_start));
  if (!parts) return std::nullopt;
  parts->scheme = std::move(scheme);
  parts->path = std::string(rest.substr(path_start));
  return parts;
}

}  // namespace quorvex::http
