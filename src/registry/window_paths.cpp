#include "registry/window_paths.h"

#include <algorithm>
#include <system_error>

#include "paths/brain_paths.h"
#include "paths/path_forms.h"
#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "support/text.h"

namespace quorvex::registry {

namespace fs = std::filesystem;

Result<fs::path> entry_brain_cache_dir_path(const ports::AppPaths& app, const registry::WindowEntry& entry) {
  if (!entry.workspace_root) return Err(std::string(kOpenWorkspaceFirst));
  auto cache = ports::known_folder(app.cache);
  if (!cache.ok()) return Err(cache.error());
  return *cache / "WorkspaceBrain" / paths::workspace_folder_slug(*entry.workspace_root);
}

Result<fs::path> window_brain_cache_dir(const ports::AppPaths& app, const registry::WindowEntry& entry) {
  if (!entry.workspace_root) return Err(std::string(kOpenWorkspaceFirst));
  return paths::workspace_brain_dir(app, *entry.workspace_root);
}

Result<fs::path> resolve_window_path(const ports::AppPaths& app, const registry::WindowEntry& entry,
                                     std::string_view path) {
  if (!entry.workspace_root) return Err(std::string(kOpenWorkspaceFirst));
  const fs::path& root = *entry.workspace_root;
  const std::string text = paths::forward_slashes(trim_white_space(path));

  if (auto mapped = paths::map_brain_virtual_path(text)) {
    // The mapped rest is cleaned too, so ".." cannot leave the brain data folder.
    auto inside = paths::sanitize_relative_path(*mapped);
    if (!inside.ok()) return Err(inside.error());
    auto data = paths::workspace_brain_data_dir(app, root);
    if (!data.ok()) return Err(data.error());
    return *data / *inside;
  }

  if (!text.empty() && text.front() == '/') {
    fs::path normal = paths::normalize_path_lexically(fs::path(text));
    if (paths::path_is_within(root, normal)) return normal;
    if (paths::is_host_path_for(root, text)) return Err(std::string(paths::kPathEscapeError));
  }

  auto relative = paths::sanitize_relative_path(text);
  if (!relative.ok()) return Err(relative.error());
  return relative->empty() ? root : root / *relative;
}

std::vector<std::string> payload_paths(const std::optional<Json>& value) {
  std::vector<std::string> paths;
  if (!value || !value->is_object()) return paths;
  if (auto one = value->find("path"); one != value->end() && one->is_string()) {
    paths.push_back(paths::untrimmed_rooted_path_form(one->get_ref<const std::string&>()));
  }
  if (auto many = value->find("paths"); many != value->end() && many->is_array()) {
    for (const Json& item : *many) {
      if (item.is_string()) paths.push_back(paths::untrimmed_rooted_path_form(item.get_ref<const std::string&>()));
    }
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace quorvex::registry
