#include "plugins/updater/updater.h"

#include <cctype>

#include "plugins/updater/minisign.h"
#include "plugins/updater/release_version.h"
#include "support/files.h"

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

Status Updater::check_transport(const std::string& url) const {
  if (starts_with_ci(url, "https://")) return {};
  if (starts_with_ci(url, "http://")) {
    if (settings_.dangerous_insecure_transport) return {};
    return Err("plain HTTP is refused (dangerousInsecureTransportProtocol is off)");
  }
  return Err("only https addresses are allowed");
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
    if (auto transport = check_transport(url); !transport) {
      note_failure(url, transport.error());
      continue;
    }
    http::HttpRequest request;
    request.url = url;
    request.headers.push_back({"Accept", "application/json"});
    for (const auto& header : options.headers) request.headers.push_back(header);
    request.timeout = options.timeout.count() > 0 ? options.timeout : kDefaultCheckTimeout;
    request.https_only = !settings_.dangerous_insecure_transport;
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
  if (auto transport = check_transport(update.package.url); !transport) {
    return Err("cannot download " + update.package.url + ": " + transport.error());
  }
  http::HttpRequest request;
  request.url = update.package.url;
  request.headers.push_back({"Accept", "application/octet-stream"});
  for (const auto& header : options.headers) request.headers.push_back(header);
  request.timeout = options.timeout;
  request.https_only = !settings_.dangerous_insecure_transport;
  request.max_body_bytes = kMaxPackageBytes;
  auto response = http_.send(request);
  if (!response) return Err("download of " + update.package.url + " failed: " + response.error());
  if (response->status < 200 || response->status > 299) {
    return Err("download of " + update.package.url + " failed with status " + std::to_string(response->status));
  }
  auto verified = verify_minisign_base64(settings_.pubkey, update.package.signature, response->body);
  if (!verified) return Err(verified.error());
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
