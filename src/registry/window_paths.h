#pragma once
// Paths of a window's workspace: its brain cache folder, front-end paths
// resolved against its root, and the rooted form of front-end path texts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_paths.h"
#include "registry/app_registry.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::registry {

inline constexpr std::string_view kOpenWorkspaceFirst =
    "Open a workspace folder before running this command.";

// <cache>/WorkspaceBrain/<slug of the root>, neither created nor migrated.
Result<std::filesystem::path> entry_brain_cache_dir_path(const ports::AppPaths& app,
                                                         const registry::WindowEntry& entry);
// The same folder, created; a folder of the older hash name is renamed to it first.
Result<std::filesystem::path> window_brain_cache_dir(const ports::AppPaths& app, const registry::WindowEntry& entry);

// An absolute path for a path the front end or a tool names: "/.WorkspaceBrain/skills|memories/..."
// go to the workspace's brain data folder, absolute paths under the root stay, host paths elsewhere
// (not "/lib/x" when the root has a lib entry) and ".." fail with "Path cannot escape the workspace.",
// anything else is taken relative to the root.
Result<std::filesystem::path> resolve_window_path(const ports::AppPaths& app, const registry::WindowEntry& entry,
                                                  std::string_view path);

// The sorted, de-duplicated rooted forms of the value's string `path` and the strings of its
// `paths` array; empty for an absent value.
std::vector<std::string> payload_paths(const std::optional<Json>& value);

}  // namespace quorvex::registry
