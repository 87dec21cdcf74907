#include "commands/brain/brain_store_paths.h"

#include <system_error>
#include <utility>

#include "app/data_dirs.h"
#include "brain/brain_paths.h"
#include "state/chat_lane_persist.h"
#include "support/text.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

namespace {

constexpr const char* kBlocksFileName = "workspace-blocks.sqlite";

// The folder's path without "." parts and a trailing slash, for comparing two spellings.
fs::path folder_key(const std::string& text) {
  fs::path path = fs::path(text).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

bool same_folder(const std::string& bound, const std::string& wanted) {
  if (bound == wanted || folder_key(bound) == folder_key(wanted)) return true;
  std::error_code error;
  return fs::equivalent(bound, wanted, error) && !error;
}

}  // namespace

Result<fs::path> window_workspace_root(state::AppRegistry& registry, const std::string& window_label) {
  auto windows = registry.lock_windows();
  if (!windows.ok()) return Err(windows.error());
  const state::WindowEntry& entry = (**windows)[window_label];
  if (!entry.workspace_root || entry.workspace_root->empty()) return Err(kOpenWorkspaceFirst);
  return *entry.workspace_root;
}

Result<fs::path> window_brain_db_path(state::AppRegistry& registry, const std::string& window_label) {
  auto root = window_workspace_root(registry, window_label);
  if (!root.ok()) return Err(root.error());
  return brain::workspace_history_db_path_for_root(*root);
}

Result<fs::path> window_blocks_db_path(state::AppRegistry& registry, const std::string& window_label) {
  auto root = window_workspace_root(registry, window_label);
  if (!root.ok()) return Err(root.error());
  auto dir = brain::workspace_brain_dir(*root);
  if (!dir.ok()) return Err(dir.error());
  return *dir / kBlocksFileName;
}

Result<fs::path> window_brain_cache_dir(state::AppRegistry& registry, const std::string& window_label) {
  auto root = window_workspace_root(registry, window_label);
  if (!root.ok()) return Err(root.error());
  auto cache = app::app_cache_dir();
  if (!cache.ok()) return Err(cache.error());
  // The folder workspace_brain_dir would create, named the same way.
  return *cache / "WorkspaceBrain" / brain::workspace_folder_slug(*root);
}

Result<fs::path> window_brain_debug_file_path(state::AppRegistry& registry, const std::string& window_label,
                                              std::string_view relative) {
  auto cleaned = normalize_brain_relative_path(relative);
  if (!cleaned.ok()) return Err(cleaned.error());
  auto root = window_workspace_root(registry, window_label);
  if (!root.ok()) return Err(root.error());
  auto dir = brain::workspace_brain_dir(*root);
  if (!dir.ok()) return Err(dir.error());
  return *dir / *cleaned;
}

Result<fs::path> normalize_brain_relative_path(std::string_view text) {
  std::string slashed(text);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  const std::size_t start = slashed.find_first_not_of('/');
  slashed = start == std::string::npos ? std::string() : slashed.substr(start);
  fs::path cleaned;
  std::size_t begin = 0;
  while (begin <= slashed.size()) {
    std::size_t end = slashed.find('/', begin);
    if (end == std::string::npos) end = slashed.size();
    const std::string part = slashed.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty() || part == ".") continue;
    // A leading drive prefix ("C:") names no folder below the brain folder either.
    const bool drive = cleaned.empty() && part.size() >= 2 && part[1] == ':' &&
                       ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
    if (part == ".." || drive) {
      return Err("WorkspaceBrain cache path must be relative.");
    }
    cleaned /= part;
  }
  if (cleaned.empty()) return Err("WorkspaceBrain cache path is empty.");
  return cleaned;
}

std::optional<state::ChatBinding> chat_binding(state::ChatLaneHost& lanes, std::string_view chat_id) {
  const std::string id = trimmed(chat_id);
  if (id.empty()) return std::nullopt;
  auto bindings = lanes.lanes().bindings.lock();
  if (!bindings.ok()) return std::nullopt;
  auto found = (*bindings)->find(id);
  if (found == (*bindings)->end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> chat_main_folder(state::ChatLaneHost& lanes, std::string_view chat_id) {
  auto binding = chat_binding(lanes, chat_id);
  if (!binding) return std::nullopt;
  return binding->main.folder;
}

Result<fs::path> chat_brain_db_path(state::ChatLaneHost& lanes, std::string_view chat_id) {
  return brain::chat_brain_db_path([&lanes](std::string_view id) { return chat_main_folder(lanes, id); },
                                   chat_id);
}

Result<fs::path> folder_brain_db_path(std::string_view folder) {
  return brain::workspace_history_db_path_for_root(fs::path(std::string(folder)));
}

Result<state::ChatBinding> bind_chat_folder(state::ChatLaneHost& lanes, std::string_view chat_id,
                                            std::string_view folder) {
  const std::string id = trimmed(chat_id);
  const std::string wanted = trimmed(folder);
  if (id.empty()) return Err("Chat id is required.");
  if (wanted.empty()) return Err("Chat folder binding requires a non-empty folder path.");
  state::ChatBinding binding;
  {
    auto bindings = lanes.lanes().bindings.lock();
    if (!bindings.ok()) return Err("Chat lane bindings lock failed.");
    auto found = (*bindings)->find(id);
    if (found != (*bindings)->end()) {
      if (same_folder(found->second.main.folder, wanted)) return found->second;
      return Err("Chat `" + id + "` is already bound to `" + found->second.main.folder +
                 "`; cannot rebind to `" + wanted + "`.");
    }
    binding.chat_id = id;
    binding.main = state::BoundFolder{wanted, true};
    (**bindings)[id] = binding;
  }
  state::persist_lane_snapshot(lanes.lanes());
  return binding;
}

std::set<std::string> live_roduzazed_job_ids(state::RoduzazedHostController& controller) {
  std::set<std::string> live;
  auto jobs = controller.jobs.lock_or_fatal();
  for (const auto& [id, job] : *jobs) {
    if (job.status == "running" || job.status == "cancelling") live.insert(id);
  }
  return live;
}

}  // namespace quorvex::commands
