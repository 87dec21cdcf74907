#include "registry/window_registry.h"

#include <algorithm>
#include <system_error>

#include "paths/brain_paths.h"
#include "paths/file_text.h"
#include "paths/path_rules.h"
#include "paths/workspace_root.h"
#include "registry/window_paths.h"
#include "support/private_files.h"
#include "support/text.h"

namespace quorvex::registry {

namespace fs = std::filesystem;

namespace {

// The common prefix of every operation: lock, get or create the entry, act on it.
template <class Action>
auto with_entry(registry::AppRegistry& registry, const std::string& label, Action&& action)
    -> decltype(action(std::declval<registry::WindowEntry&>())) {
  auto windows = registry.lock_windows();
  if (!windows.ok()) return Err(windows.error());
  registry::WindowEntry& entry = (**windows)[label];
  return action(entry);
}

// Component-wise equality; "/" and "\" both separate, repeated and trailing ones do not count.
std::vector<std::string> path_parts(const fs::path& path) {
  std::vector<std::string> parts;
  const std::string text = paths::forward_slashes(path.string());
  std::size_t start = 0;
  if (!text.empty() && text.front() == '/') parts.emplace_back("/");
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool same_path(const fs::path& a, const fs::path& b) { return path_parts(a) == path_parts(b); }

}  // namespace

Json attach_result_json(const AttachResult& result) {
  return Json{{"active", result.active}, {"rootPath", result.root_path}};
}

Result<fs::path> require_window_workspace_root(registry::AppRegistry& registry, const std::string& label) {
  return with_entry(registry, label, [](registry::WindowEntry& entry) -> Result<fs::path> {
    if (!entry.workspace_root) return Err(std::string(kOpenWorkspaceFirst));
    return *entry.workspace_root;
  });
}

std::vector<fs::path> open_workspace_roots(registry::AppRegistry& registry) {
  std::vector<fs::path> roots;
  auto windows = registry.lock_windows();
  if (!windows.ok()) return roots;
  for (const auto& [label, entry] : **windows) {
    if (entry.workspace_root) roots.push_back(*entry.workspace_root);
  }
  return roots;
}

Result<fs::path> window_blocks_db_path(registry::AppRegistry& registry, const std::string& label) {
  return with_entry(registry, label, [&registry](registry::WindowEntry& entry) -> Result<fs::path> {
    auto folder = window_brain_cache_dir(registry.paths(), entry);
    if (!folder.ok()) return Err(folder.error());
    return *folder / paths::kIndexStoreFileName;
  });
}

Result<std::pair<fs::path, fs::path>> require_window_blocks_db(registry::AppRegistry& registry,
                                                               const std::string& label) {
  return with_entry(registry, label,
                    [&registry](registry::WindowEntry& entry) -> Result<std::pair<fs::path, fs::path>> {
    if (!entry.workspace_root) return Err(std::string(kOpenWorkspaceFirst));
    auto folder = window_brain_cache_dir(registry.paths(), entry);
    if (!folder.ok()) return Err(folder.error());
    return std::pair{*entry.workspace_root, *folder / paths::kIndexStoreFileName};
  });
}

Result<fs::path> window_brain_db_path(registry::AppRegistry& registry, const std::string& label) {
  return with_entry(registry, label, [&registry](registry::WindowEntry& entry) -> Result<fs::path> {
    auto folder = window_brain_cache_dir(registry.paths(), entry);
    if (!folder.ok()) return Err(folder.error());
    return *folder / paths::kBrainFileName;
  });
}

Result<fs::path> window_brain_cache_path(registry::AppRegistry& registry, const std::string& label) {
  return with_entry(registry, label,
                    [&registry](registry::WindowEntry& entry) {
                      return entry_brain_cache_dir_path(registry.paths(), entry);
                    });
}

Result<fs::path> sanitize_brain_cache_relative_path(std::string_view relative) {
  std::string text = paths::forward_slashes(relative);
  text.erase(0, std::min(text.find_first_not_of('/'), text.size()));
  fs::path kept;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // A leading drive prefix ("C:", "C:x") or a parent step cannot name a place inside the cache
    // folder; a colon further in is a plain file name here.
    const bool drive = kept.empty() && part.size() >= 2 && part[1] == ':' &&
                       ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
    if (part == ".." || drive) {
      return Err(std::string(kBrainCachePathNotRelative));
    }
    kept /= part;
  }
  if (kept.empty()) return Err(std::string(kBrainCachePathEmpty));
  return kept;
}

Result<fs::path> window_brain_cache_file_path(registry::AppRegistry& registry, const std::string& label,
                                              std::string_view relative) {
  return with_entry(registry, label, [&registry, relative](registry::WindowEntry& entry) -> Result<fs::path> {
    auto inside = sanitize_brain_cache_relative_path(relative);
    if (!inside.ok()) return Err(inside.error());
    auto folder = window_brain_cache_dir(registry.paths(), entry);
    if (!folder.ok()) return Err(folder.error());
    return *folder / *inside;
  });
}

Result<ReviewCollection> collect_window_review_entries(registry::AppRegistry& registry, const std::string& label,
                                                       const std::optional<Json>& paths) {
  return with_entry(registry, label, [&registry, &paths](registry::WindowEntry& entry) -> Result<ReviewCollection> {
    ReviewCollection collection;
    collection.requested = payload_paths(paths);
    for (const auto& [key, baseline] : entry.baselines) {
      if (!collection.requested.empty() &&
          !std::binary_search(collection.requested.begin(), collection.requested.end(), key)) {
        continue;
      }
      auto resolved = resolve_window_path(registry.paths(), entry, key);
      if (!resolved.ok()) return Err(resolved.error());
      collection.entries.push_back(ReviewEntry{key, baseline, *resolved});
    }
    return collection;
  });
}

Status record_file_baseline(registry::AppRegistry& registry, const std::string& label,
                            const FileChange& change) {
  return with_entry(registry, label, [&change](registry::WindowEntry& entry) -> Status {
    if (!entry.workspace_root || !same_path(*entry.workspace_root, change.root)) return {};
    auto relative = paths::sanitize_relative_path(change.relative);
    if (!relative.ok()) return {};
    std::string key = "/" + paths::forward_slashes(relative->generic_string());
    if (entry.baselines.count(key) != 0) return {};
    entry.baselines.emplace(std::move(key),
                            paths::read_utf8_file_beneath_or_empty(change.root, change.absolute));
    return {};
  });
}

Result<AttachResult> attach_workspace_root(registry::AppRegistry& registry, registry::WindowEntry& entry,
                                           const std::string& label, const fs::path& folder) {
  auto root = paths::check_workspace_root(folder);
  if (!root.ok()) return Err(root.error());
  const std::string root_text = to_valid_utf8(root->string());
  if (entry.workspace_root && *entry.workspace_root == *root) return AttachResult{root_text, true};

  entry.workspace_root = *root;
  entry.baselines.clear();
  entry.watcher.reset();  // the old watcher stops before the new one starts
  if (const registry::WatchStarter& start = registry.watch_starter()) {
    auto watcher = start(label, *root);
    if (!watcher.ok()) return Err(watcher.error());
    entry.watcher = std::move(watcher).value();
  }
  return AttachResult{root_text, true};
}

Result<AttachResult> ensure_window_watcher(registry::AppRegistry& registry, const std::string& label,
                                           const fs::path& folder) {
  return with_entry(registry, label, [&](registry::WindowEntry& entry) {
    return attach_workspace_root(registry, entry, label, folder);
  });
}

Status reset_label_brain_cache(registry::AppRegistry& registry, const std::string& label) {
  return with_entry(registry, label, [&registry](registry::WindowEntry& entry) -> Status {
    auto folder = window_brain_cache_dir(registry.paths(), entry);
    if (!folder.ok()) return Err(folder.error());
    // The folder of the brain database, that is the cache folder itself.
    const fs::path target = (*folder / paths::kBrainFileName).parent_path();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
      fs::remove_all(target, ec);
      if (ec) return Err(ec.message());
    }
    return ensure_private_folder(target);
  });
}

}  // namespace quorvex::registry
