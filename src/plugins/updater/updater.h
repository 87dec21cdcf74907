#pragma once
// The updater: asks the update endpoints for a release manifest, downloads
// the package for this platform, checks its minisign signature against the
// configured key and installs it over the running executable.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "plugins/updater/release_manifest.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::plugins::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // tried in order; may hold {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // base64 of a minisign public key file text
  // Allows plain-HTTP endpoints and packages on this computer's loopback (never
  // another host, nor a redirect); off: https only.
  bool dangerous_insecure_transport = false;
};

// {"endpoints": [...], "pubkey": "...", "dangerousInsecureTransportProtocol": bool, ...};
// other keys (such as "windows") are ignored.
Result<UpdaterSettings> read_updater_settings(const Json& settings);

struct UpdaterEnvironment {
  std::string target = "linux";
  std::string arch;             // "x86_64", "aarch64", ...; empty: this build's
  std::string current_version;  // the running version
  std::filesystem::path executable;  // what install() replaces
};

// This build's processor architecture as the manifests name it.
std::string build_arch();

struct RequestOptions {
  http::HttpHeaders headers;
  std::chrono::milliseconds timeout{0};  // 0: the updater's default
};

struct AvailableUpdate {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::string body;  // the release notes
  ReleasePackage package;
};

// Package bytes whose signature has been checked; only the updater makes them.
class VerifiedPackage {
 public:
  const std::string& bytes() const { return bytes_; }

 private:
  friend class Updater;
  explicit VerifiedPackage(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

class Updater {
 public:
  Updater(UpdaterSettings settings, UpdaterEnvironment environment);

  // The endpoint with its placeholders filled in.
  std::string endpoint_url(const std::string& endpoint) const;

  // nullopt: no newer version (or an endpoint answered 204). Endpoints that
  // cannot be reached or answer badly are skipped; when all fail the error
  // names each failure.
  Result<std::optional<AvailableUpdate>> check(const RequestOptions& options) const;

  // Fetches the package and checks its signature, and that the signature's
  // trusted comment names the package's file and the offered version, newer
  // than the running one (signed_release.h); a package that does not verify
  // is an error and is never handed out.
  Result<VerifiedPackage> download(const AvailableUpdate& update, const RequestOptions& options) const;

  // Replaces the executable with the package (mode 0755, atomic rename).
  Status install(const VerifiedPackage& package) const;

 private:
  struct Transport {
    bool https_only = true;
    bool follow_redirects = true;
  };
  // How an address may be fetched, or why it may not.
  Result<Transport> transport_for(const std::string& url) const;

  UpdaterSettings settings_;
  UpdaterEnvironment environment_;
  http::HttpClient http_;
};

}  // namespace quorvex::plugins::updater
