#pragma once
// Semantic versions of releases, compared by semantic-versioning precedence
// (pre-releases before the release; build metadata ignored).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::plugins::updater {

struct ReleaseVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::string build;
};

// "1.2.3", "v1.2.3", "1.2.3-beta.2+build.5"; nullopt when malformed.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// < 0, 0, > 0 as a is older than, as new as, newer than b.
int compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b);

}  // namespace quorvex::plugins::updater
