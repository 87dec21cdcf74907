#include "app/app_context.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "assets/embedded_assets.h"
#include "assets/updater_key.h"
#include "http/url_parts.h"
#include "plugins/updater/minisign.h"
#include "support/base64.h"
#include "support/loopback_host.h"
#include "support/text.h"

#ifndef QUORVEX_VERSION
#error "QUORVEX_VERSION must be defined by the build"
#endif

namespace quorvex::app {

namespace {

constexpr std::string_view kUpdatePath = "/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}";
constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";

bool is_numeric_identifier(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_identifier_list(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

Result<int> parse_core_number(std::string_view part, std::string_view whole) {
  if (!is_numeric_identifier(part) || (part.size() > 1 && part.front() == '0')) {
    return Err("invalid version \"" + std::string(whole) + "\"");
  }
  int value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return Err("invalid version \"" + std::string(whole) + "\"");
  }
  return value;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(rest.substr(plus + 1));
    if (!is_identifier_list(version.build_metadata)) return Err("invalid version \"" + std::string(text) + "\"");
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (!is_identifier_list(version.pre_release)) return Err("invalid version \"" + std::string(text) + "\"");
    // Numeric pre-release parts carry no leading zeros.
    std::string_view pre = version.pre_release;
    std::size_t start = 0;
    while (start <= pre.size()) {
      std::size_t dot = pre.find('.', start);
      std::string_view part = pre.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
      if (is_numeric_identifier(part) && part.size() > 1 && part.front() == '0') {
        return Err("invalid version \"" + std::string(text) + "\"");
      }
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    rest = rest.substr(0, dash);
  }
  int* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return Err("invalid version \"" + std::string(text) + "\"");
    auto number = parse_core_number(rest.substr(0, dot), text);
    if (!number) return Err(number.error());
    *fields[i] = *number;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return version;
}

Result<std::string> update_service_address(const std::optional<std::string>& update_endpoint) {
  std::string address =
      update_endpoint && !update_endpoint->empty() ? *update_endpoint : std::string(kDefaultUpdateService);
  while (!address.empty() && address.back() == '/') address.pop_back();
  // Only an encrypted channel, or one that never leaves this computer, may replace the primary endpoint.
  const auto parts = http::split_url(address);
  const bool encrypted = address.rfind("https://", 0) == 0 && address.size() > 8;
  const bool local = parts && parts->scheme == "http" && address.rfind("http://", 0) == 0 && !parts->host.empty() &&
                     parts->userinfo.empty() && is_loopback_host(parts->host);
  if (!encrypted && !local) return Err("QUORVEX_UPDATE_ENDPOINT must be an https:// address");
  return address;
}

Result<std::string> update_public_key(const std::optional<std::string>& override_key) {
  const std::string given = override_key ? trimmed(*override_key) : std::string();
  if (given.empty()) return std::string(assets::updater_public_key());
  auto file_text = base64_decode(given);
  if (!file_text || !plugins::updater::parse_minisign_public_key(*file_text)) {
    return Err("QUORVEX_UPDATE_PUBLIC_KEY must be the base64 text of a minisign public key file");
  }
  return given;
}

Result<AppContext> build_app_context(const std::optional<std::string>& update_endpoint,
                                     const std::optional<std::string>& update_public_key_override) {
  AppContext context;
  ApplicationConfig& config = context.config;
  config.product_name = "Quorvex";
  config.main_binary_name = "Quorvex";
  config.version = QUORVEX_VERSION;
  config.identifier = std::string(kBundleIdentifier);

  config.main_window.label = "main";
  config.main_window.title = "Quorvex";
  config.main_window.page = "index.html";
  config.main_window.width = 1584;
  config.main_window.height = 990;
  config.main_window.min_width = 980;
  config.main_window.min_height = 680;
  config.main_window.resizable = true;
  config.main_window.visible = true;
  config.main_window.focused = true;
  config.main_window.background = shell::kBootBackground;

  config.dev_server_url = std::string(kDevServerOrigin) + "/";
  config.frontend_dist = "../dist";
  config.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"};

  config.deep_link_settings = Json{{"desktop", Json{{"schemes", Json::array({kDeepLinkScheme})}}}};

  auto service = update_service_address(update_endpoint);
  if (!service) return Err(service.error());
  auto pubkey = update_public_key(update_public_key_override);
  if (!pubkey) return Err(pubkey.error());
  config.updater_settings = Json{
      {"dangerousInsecureTransportProtocol", true},
      {"endpoints", Json::array({*service + std::string(kUpdatePath)})},
      {"pubkey", *pubkey},
      {"windows", Json{{"installMode", "passive"}}},
  };

  auto version = parse_semantic_version(config.version);
  if (!version) return Err("application version: " + version.error());
  context.package.name = "Quorvex";
  context.package.version = std::move(*version);
  context.package.authors = "Quorvex";
  context.package.description = "Quorvex desktop shell";
  context.package.package_name = "quorvex-desktop";

  auto icon = assets::decode_first_icon_image(assets::window_icon_file());
  if (!icon) return Err(icon.error());
  context.window_icon = std::move(*icon);

  context.asset_count = assets::embedded_assets().size();
  return context;
}

}  // namespace quorvex::app
