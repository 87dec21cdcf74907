#pragma once
// The application context: everything about the application that is fixed
// when the executable is built. Built once at start-up (window mode only) and
// never changed afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/window_icon.h"
#include "shell/window_config.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::app {

struct SemanticVersion {
  int major = 0, minor = 0, patch = 0;
  std::string pre_release;     // empty when none
  std::string build_metadata;  // empty when none
};

struct PackageIdentity {
  std::string name;          // "Quorvex"
  SemanticVersion version;   // 0.4.79
  std::string authors;       // "Quorvex"
  std::string description;   // "Quorvex desktop shell"
  std::string package_name;  // "quorvex-desktop"
};

struct ApplicationConfig {
  std::string product_name;      // "Quorvex"
  std::string main_binary_name;  // "Quorvex"
  std::string version;           // "0.4.79"
  std::string identifier;        // bundle identifier (reverse-domain, three words)
  shell::WindowConfig main_window;
  std::string dev_server_url;    // "http://127.0.0.1:1420/" (development builds only)
  std::string frontend_dist;     // "../dist"
  std::vector<std::string> icons;
  Json deep_link_settings;       // {"desktop": {"schemes": ["quorvex"]}}
  Json updater_settings;         // {"dangerousInsecureTransportProtocol", "endpoints", "pubkey", "windows"}
};

struct AppContext {
  ApplicationConfig config;
  PackageIdentity package;
  assets::WindowIcon window_icon;       // 16 x 16, the first image of icons/icon.ico
  std::size_t asset_count = 0;  // the embedded asset table (see embedded_assets.h)
};

inline constexpr std::string_view kBundleIdentifier = "dev.quorvex.desktop";
// The scheme of the app's own addresses (`quorvex://…`), which the desktop hands to the app.
inline constexpr std::string_view kDeepLinkScheme = "quorvex";
// The maker's update service; QUORVEX_UPDATE_ENDPOINT replaces it (https, or
// plain http to this computer).
inline constexpr std::string_view kDefaultUpdateService = "https://updates.quorvex.dev";

// Construction from fixed values plus the updater's two overrides, as the
// start-up read them (empty counts as none): the update service
// (QUORVEX_UPDATE_ENDPOINT) and the key packages must be signed with
// (QUORVEX_UPDATE_PUBLIC_KEY; none: the key built in). An error only for a
// malformed fixed value or a refused override.
Result<AppContext> build_app_context(const std::optional<std::string>& update_endpoint = std::nullopt,
                                     const std::optional<std::string>& update_public_key = std::nullopt);

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; numeric parts without leading zeros.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// The update service's base address without a trailing slash: the override, else the default.
// An override must be https, or plain http to this computer's loopback.
Result<std::string> update_service_address(const std::optional<std::string>& update_endpoint);

// The key update packages must be signed with (base64 of a minisign public key file text): the
// override, else the key built in. An override that is no such key is refused.
Result<std::string> update_public_key(const std::optional<std::string>& override_key);

}  // namespace quorvex::app
