#include "glimmerod/service_address.h"

#include <algorithm>
#include <utility>

#include "http/url_parts.h"
#include "support/loopback_host.h"
#include "support/text.h"

namespace quorvex::glimmerod {

namespace {

constexpr std::string_view kPlainHttpRefusal =
    " (only https, or plain http to this computer, may carry the token and the workspace): ";

// The service is named by its host and port alone, in ASCII.
bool is_host_and_port(const http::UrlParts& parts) {
  if (parts.host.empty() || parts.authority.find('@') != std::string::npos) return false;
  return std::none_of(parts.authority.begin(), parts.authority.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x7f; });
}

}  // namespace

bool is_loopback_authority(std::string_view authority) {
  // A userinfo is never taken for part of a loopback address.
  if (authority.find('@') != std::string_view::npos) return false;
  const auto parts = http::split_authority(authority);
  if (!parts) return false;
  // Only a bracketed host holds ":", so "::1" was written "[::1]".
  return is_loopback_host(parts->host);
}

std::optional<UrlOrigin> url_origin(std::string_view url) {
  auto parts = http::split_url(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty()) {
    return std::nullopt;
  }
  return UrlOrigin{std::move(parts->scheme), std::move(parts->authority)};
}

Result<GlimmerodService> glimmerod_service_from(const std::optional<std::string>& address) {
  const std::string text = address ? trimmed(*address) : std::string();
  if (text.empty()) {
    return Err("glimmerod.analyze: the analysis service is not configured (set QUORVEX_GLIMMEROD_URL).");
  }
  const auto parts = http::split_url(text);
  const bool web = parts && (parts->scheme == "http" || parts->scheme == "https");
  if (!web || !is_host_and_port(*parts) || (!parts->path.empty() && parts->path != "/")) {
    return Err("glimmerod.analyze: the analysis service address must be http(s)://host[:port]: " + text);
  }
  if (parts->scheme == "http" && !is_loopback_authority(parts->authority)) {
    return Err("glimmerod.analyze: refused plain-http service address" + std::string(kPlainHttpRefusal) +
               text);
  }
  return GlimmerodService{parts->scheme, parts->authority};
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
