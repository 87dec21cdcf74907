#pragma once
// The address of the analysis service, a setting without a default, and the
// rules for the addresses a bearer token and the packed workspace may travel
// to: https, or plain http only to this computer (a loopback host).

#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::glimmerod {

struct GlimmerodService {
  std::string scheme;     // "https", or "http" for a loopback host
  std::string authority;  // host and optional port, as the setting spells them
};

// The service named by the setting: "http(s)://host[:port]" with an optional
// final "/". Fails with "glimmerod.analyze: the analysis service is not
// configured (set QUORVEX_GLIMMEROD_URL)." when the setting is missing or
// blank, with a text naming the address when it is not of that form, and with
// "glimmerod.analyze: refused plain-http service address ..." for plain http
// to any other host.
Result<GlimmerodService> glimmerod_service_from(const std::optional<std::string>& address);

// The service's own analyze address: its origin with the path "/vantor/analyze".
std::string default_analyze_url(const GlimmerodService& service);

// Checks an analyze address before anything is sent to it: it must start with
// "https://" + the service's authority + "/", or "http://" + it + "/" when the
// host is a loopback one. Otherwise "glimmerod.analyze: refused analyze URL
// (must be <authority>): <url>", or the plain-http refusal.
Status check_analyze_url(const GlimmerodService& service, std::string_view url);

// True for localhost, 127.0.0.0/8 and [::1] (ASCII letters in any case), with or without a port; false
// for an authority with a userinfo or one that is not a host with an optional port.
bool is_loopback_authority(std::string_view authority);

// The http or https address's authority, lower-cased scheme first; none when it has no such scheme, or
// when its authority is garbage or names no host.
struct UrlOrigin {
  std::string scheme;
  std::string authority;
};
std::optional<UrlOrigin> url_origin(std::string_view url);

}  // namespace quorvex::glimmerod
