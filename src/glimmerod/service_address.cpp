#include "glimmerod/service_address.h"

#include <cctype>

#include "support/text.h"

namespace quorvex::glimmerod {

namespace {

constexpr std::string_view kPlainHttpRefusal =
    " (only https, or plain http to this computer, may carry the token and the workspace): ";

bool is_ipv4_loopback(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  while (start <= host.size()) {
    std::size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

bool valid_authority(std::string_view authority) {
  if (authority.empty()) return false;
  for (unsigned char c : authority) {
    if (c <= ' ' || c == '@' || c == '/' || c == '?' || c == '#' || c == '\\' || c >= 0x7f) return false;
  }
  return true;
}

}  // namespace

bool is_loopback_authority(std::string_view authority) {
  const std::string lower = ascii_lower(authority);
  std::string_view host = lower;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    return host.substr(1, close - 1) == "::1";
  }
  host = host.substr(0, host.find(':'));
  return host == "localhost" || is_ipv4_loopback(host);
}

std::optional<UrlOrigin> url_origin(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  std::string scheme = ascii_lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(colon + 3);
  const std::size_t end = rest.find_first_of("/?#");
  return UrlOrigin{std::move(scheme), std::string(rest.substr(0, end))};
}

Result<GlimmerodService> glimmerod_service_from(const std::optional<std::string>& address) {
  const std::string text = address ? trimmed(*address) : std::string();
  if (text.empty()) {
    return Err("glimmerod.analyze: the analysis service is not configured (set QUORVEX_GLIMMEROD_URL).");
  }
  auto origin = url_origin(text);
  const std::string_view after =
      origin ? std::string_view(text).substr(text.find("://") + 3 + origin->authority.size())
             : std::string_view();
  if (!origin || !valid_authority(origin->authority) || (!after.empty() && after != "/")) {
    return Err("glimmerod.analyze: the analysis service address must be http(s)://host[:port]: " + text);
  }
  if (origin->scheme == "http" && !is_loopback_authority(origin->authority)) {
    return Err("glimmerod.analyze: refused plain-http service address" + std::string(kPlainHttpRefusal) +
               text);
  }
  return GlimmerodService{std::move(origin->scheme), std::move(origin->authority)};
}

std::string default_analyze_url(const GlimmerodService& service) {
  return service.scheme + "://" + service.authority + "/vantor/analyze";
}

Status check_analyze_url(const GlimmerodService& service, std::string_view url) {
  if (url.starts_with("https://" + service.authority + "/")) return {};
  if (url.starts_with("http://" + service.authority + "/")) {
    if (is_loopback_authority(service.authority)) return {};
    return Err("glimmerod.analyze: refused plain-http analyze URL" + std::string(kPlainHttpRefusal) +
               std::string(url));
  }
  return Err("glimmerod.analyze: refused analyze URL (must be " + service.authority +
             "): " + std::string(url));
}

}  // namespace quorvex::glimmerod
