#pragma once
// The operations the core runs on the desktop registry for one window, named
// by its label. Each takes the window-map lock for its whole run (a poisoned
// lock answers "Internal desktop state lock failed." and changes nothing),
// creates the window's entry when it is missing, then acts on it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registry/app_registry.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::registry {

inline constexpr std::string_view kBrainCachePathNotRelative = "WorkspaceBrain cache path must be relative.";
inline constexpr std::string_view kBrainCachePathEmpty = "WorkspaceBrain cache path is empty.";

// A file the application is about to change, in the workspace the caller works in.
struct FileChange {
  std::filesystem::path root;
  std::string relative;
  std::filesystem::path absolute;
};

struct ReviewEntry {
  std::string key;       // "/src/a.ts"
  std::string baseline;  // the text before the first change
  std::filesystem::path path;
};

struct ReviewCollection {
  std::vector<std::string> requested;  // payload_paths of the request
  std::vector<ReviewEntry> entries;
};

struct AttachResult {
  std::string root_path;
  bool active = true;
};
Json attach_result_json(const AttachResult& result);  // {"active", "rootPath"}

Result<std::filesystem::path> require_window_workspace_root(registry::AppRegistry& registry,
                                                            const std::string& label);
// The workspace root of every window that has one attached, in label order; none when the lock is
// poisoned.
std::vector<std::filesystem::path> open_workspace_roots(registry::AppRegistry& registry);
Result<std::filesystem::path> window_blocks_db_path(registry::AppRegistry& registry, const std::string& label);
// (root, its "workspace-blocks.sqlite")
Result<std::pair<std::filesystem::path, std::filesystem::path>> require_window_blocks_db(
    registry::AppRegistry& registry, const std::string& label);
Result<std::filesystem::path> window_brain_db_path(registry::AppRegistry& registry, const std::string& label);
// The brain cache folder path, neither created nor migrated.
Result<std::filesystem::path> window_brain_cache_path(registry::AppRegistry& registry, const std::string& label);
// The brain cache folder joined with a relative path (checked before the root).
Result<std::filesystem::path> window_brain_cache_file_path(registry::AppRegistry& registry,
                                                           const std::string& label,
                                                           std::string_view relative);
// "/"-separated components of a brain cache path: "." skipped, ".." and a leading drive refused.
Result<std::filesystem::path> sanitize_brain_cache_relative_path(std::string_view relative);

Result<ReviewCollection> collect_window_review_entries(registry::AppRegistry& registry, const std::string& label,
                                                       const std::optional<Json>& paths);

// Records the file's text before the app's first change to it (once per key, only for the
// window's current root). Only the lock can fail.
Status record_file_baseline(registry::AppRegistry& registry, const std::string& label, const FileChange& change);
inline Status resolve_window_file_path(registry::AppRegistry& registry, const std::string& label,
                                       const FileChange& change) {
  return record_file_baseline(registry, label, change);
}
inline Status resolve_label_file_path(registry::AppRegistry& registry, const std::string& label,
                                      const FileChange& change) {
  return record_file_baseline(registry, label, change);
}

// Makes `folder` the window's workspace root (checked and canonicalised). The same root again
// changes nothing; another root empties the baselines and replaces the watcher (started through the registry's watch starter, when one is set).
Result<AttachResult> attach_workspace_root(registry::AppRegistry& registry, registry::WindowEntry& entry,
                                           const std::string& label, const std::filesystem::path& folder);
Result<AttachResult> ensure_window_watcher(registry::AppRegistry& registry, const std::string& label,
                                           const std::filesystem::path& folder);

// Empties the window's brain cache folder (removed and made again).
Status reset_label_brain_cache(registry::AppRegistry& registry, const std::string& label);

}  // namespace quorvex::registry
