#pragma once
// The release manifest an update endpoint answers with:
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-01-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}}}
// or, for a single package, "url" and "signature" beside "version".

#include <map>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::plugins::updater {

struct ReleasePackage {
  std::string url;
  std::string signature;  // base64 of the minisign signature file text
};

struct ReleaseManifest {
  std::string version;
  std::string notes;
  std::optional<std::string> pub_date;
  std::map<std::string, ReleasePackage> platforms;  // "<os>-<arch>" → package
  std::optional<ReleasePackage> package;            // the single-package form
};

Result<ReleaseManifest> read_release_manifest(const Json& json);
OrderedJson to_json(const ReleaseManifest& manifest);

// The package for "<os>-<arch>": from `platforms` when present, else the
// single package.
Result<ReleasePackage> package_for_platform(const ReleaseManifest& manifest, const std::string& platform_key);

}  // namespace quorvex::plugins::updater
