#include "plugins/updater/updater.h"

#include <cctype>

#include "http/url_parts.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/release_version.h"
#include "plugins/updater/signed_release.h"
#include "support/files.h"
#include "support/loopback_host.h"

namespace quorvex::plugins::updater {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kDefaultCheckTimeout{30'000};
constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
constexpr std::size_t kMaxPackageBytes = std::size_t{1} << 30;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const Json& settings) {
  if (!settings.is_object()) return Err("the updater settings are not an object");
  UpdaterSettings out;
  auto endpoints = settings.find("endpoints");
  if (endpoints == settings.end() || !endpoints->is_array()) {
    return Err("the updater settings lack the list of endpoints");
  }
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string()) return Err("an updater endpoint is not a string");
    out.endpoints.push_back(endpoint.get<std::string>());
  }
  out.pubkey = string_member(settings, "pubkey");
  if (out.pubkey.empty()) return Err("the updater settings lack the public key");
  if (auto it = settings.find("dangerousInsecureTransportProtocol"); it != settings.end() && it->is_boolean()) {
    out.dangerous_insecure_transport = it->get<bool>();
  }
  return out;
}

std::string build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__arm__) || defined(_M_ARM)
  return "arm";
#else
  return "unknown";
#endif
}

Updater::Updater(UpdaterSettings settings, UpdaterEnvironment environment)
    : settings_(std::move(settings)), environment_(std::move(environment)) {
  if (environment_.arch.empty()) environment_.arch = build_arch();
}

std::string Updater::endpoint_url(const std::string& endpoint) const {
  std::string url = endpoint;
  replace_all(url, "{{target}}", environment_.target);
  replace_all(url, "{{arch}}", environment_.arch);
  replace_all(url, "{{current_version}}", environment_.current_version);
  return url;
}

Result<Updater::Transport> Updater::transport_for(const std::string& url) const {
  // Over https every redirect must stay https.
  if (starts_with_ci(url, "https://")) return Transport{.https_only = true, .follow_redirects = true};
  if (!starts_with_ci(url, "http://")) return Err("only https addresses are allowed");
  if (!settings_.dangerous_insecure_transport) {
    return Err("plain HTTP is refused (dangerousInsecureTransportProtocol is off)");
  }
  // Plain http never leaves this computer: not to another host, nor through a redirect.
  const auto parts = http::split_url(url);
  if (!parts || !parts->userinfo.empty() || !is_loopback_host(parts->host)) {
    return Err("plain HTTP is allowed only to this computer (127.0.0.1, ::1 or localhost)");
  }
  return Transport{.https_only = false, .follow_redirects = false};
}

Result<std::optional<AvailableUpdate>> Updater::check(const RequestOptions& options) const {
  auto current = parse_release_version(environment_.current_version);
  if (!current) return Err("the running version is not a semantic version: " + environment_.current_version);
  if (settings_.endpoints.empty()) return Err("no update endpoints are configured");
  const std::string platform_key = environment_.target + "-" + environment_.arch;

  std::string failures;
  auto note_failure = [&](const std::string& url, const std::string& error) {
    if (!failures.empty()) failures += "; ";
    failures += url + ": " + error;
  };
  for (const auto& endpoint : settings_.endpoints) {
    const std::string url = endpoint_url(endpoint);
    auto transport = transport_for(url);
    if (!transport) {
      note_failure(url, transport.error());
      continue;
    }
    http::HttpRequest request;
    request.url = url;
    request.headers.push_back({"Accept", "application/json"});
    for (const auto& header : options.headers) request.headers.push_back(header);
    request.timeout = options.timeout.count() > 0 ? options.timeout : kDefaultCheckTimeout;
    request.https_only = transport->https_only;
    request.follow_redirects = transport->follow_redirects;
    request.max_body_bytes = kMaxManifestBytes;
    auto response = http_.send(request);
    if (!response) {
      note_failure(url, response.error());
      continue;
    }
    if (response->status == 204) return std::optional<AvailableUpdate>{};
    if (response->status < 200 || response->status > 299) {
      note_failure(url, "status " + std::to_string(response->status));
      continue;
    }
    auto json = parse_json(response->body);
    if (!json) {
      note_failure(url, "the release manifest is not JSON: " + json.error());
      continue;
    }
    auto manifest = read_release_manifest(*json);
    if (!manifest) {
      note_failure(url, manifest.error());
      continue;
    }
    auto offered = parse_release_version(manifest->version);
    if (!offered) {
      note_failure(url, "the release version is not a semantic version: " + manifest->version);
      continue;
    }
    if (compare_release_versions(*offered, *current) <= 0) return std::optional<AvailableUpdate>{};
    auto package = package_for_platform(*manifest, platform_key);
    if (!package) {
      note_failure(url, package.error());
      continue;
    }
    AvailableUpdate update;
    update.version = manifest->version;
    update.current_version = environment_.current_version;
    update.date = manifest->pub_date;
    update.body = manifest->notes;
    update.package = std::move(package).value();
    return std::optional<AvailableUpdate>(std::move(update));
  }
  return Err("could not fetch a valid release manifest: " + failures);
}

Result<VerifiedPackage> Updater::download(const AvailableUpdate& update, const RequestOptions& options) const {
  auto transport = transport_for(update.package.url);
  if (!transport) return Err("cannot download " + update.package.url + ": " + transport.error());
  auto file = package_file_name(update.package.url);
  if (!file) return Err(file);
  http::HttpRequest request;
  request.url = update.package.url;
  request.headers.push_back({"Accept", "application/octet-stream"});
  for (const auto& header : options.headers) request.headers.push_back(header);
  request.timeout = options.timeout;
  request.https_only = transport->https_only;
  request.follow_redirects = transport->follow_redirects;
  request.max_body_bytes = kMaxPackageBytes;
  auto response = http_.send(request);
  if (!response) return Err("download of " + update.package.url + " failed: " + response.error());
  if (response->status < 200 || response->status > 299) {
    return Err("download of " + update.package.url + " failed with status " + std::to_string(response->status));
  }
  auto trusted_comment = verify_minisign_base64(settings_.pubkey, update.package.signature, response->body);
  if (!trusted_comment) return Err(trusted_comment);
  if (auto release = check_signed_release(*trusted_comment, {*file, update.version, environment_.current_version});
      !release) {
    return Err(release);
  }
  return VerifiedPackage(std::move(response->body));
}

Status Updater::install(const VerifiedPackage& package) const {
  if (environment_.executable.empty()) return Err("the executable to replace is unknown");
  std::error_code error;
  // Replace the file itself, not a symbolic link that points at it.
  fs::path target = fs::canonical(environment_.executable, error);
  if (error) target = environment_.executable;
  auto written = write_file_atomic(target, package.bytes(), static_cast<fs::perms>(0755));
  if (!written) return Err("installing the update failed: " + written.error());
  return {};
}

}  // namespace quorvex::plugins::updater
