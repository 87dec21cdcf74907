#include "workspace/tool_path_resolution.h"

#include <system_error>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "paths/own_folders.h"
#include "paths/path_jail.h"
#include "paths/path_rules.h"
#include "paths/workspace_root.h"
#include "support/text.h"

namespace quorvex::workspace {
namespace {

Err escape() { return Err(std::string(paths::kPathEscapeError)); }

std::string without_trailing_slashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool is_existing_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A path that is not a skills or memories path, confined to the root.
Result<paths::ConfinedPath> confine_workspace_path(const std::filesystem::path& root, const std::string& text) {
  if (!text.empty() && text.front() == '/') {
    const std::filesystem::path normal = paths::normalize_path_lexically(text);
    const std::filesystem::path root_normal = paths::normalize_path_lexically(std::filesystem::absolute(root));
    if (paths::path_is_within(root_normal, normal)) {
      if (!paths::real_location_is_within(root, normal)) return escape();
      auto confined = paths::confine_lexically(root, normal);
      if (!confined) return escape();
      return *confined;
    }
    if (paths::is_host_path_for(root, text)) return escape();
  }
  return paths::confine_beneath(root, text);
}

// A path about to be written, moved or removed may not hold one of the application's own folders
// either. Skills and memories paths live in the data folder by design and are left alone.
Status check_writable_target(const ports::AppPaths& app, std::string_view path,
                             const std::filesystem::path& resolved) {
  const std::string text = paths::forward_slashes(trim_white_space(path));
  if (paths::map_brain_virtual_path(text)) return {};
  return paths::check_clear_of_own_folders(app, std::filesystem::absolute(resolved), text);
}

}  // namespace

std::optional<lanes::BoundFolder> resolve_absolute_workspace_path(const lanes::ChatBinding& binding,
                                                                  std::string_view path) {
  const std::string text = paths::forward_slashes(trim_white_space(path));
  if (!paths::is_absolute_host_path(text)) return binding.main;
  const std::string wanted = without_trailing_slashes(text);
  std::optional<lanes::BoundFolder> best;
  std::size_t best_length = 0;
  auto consider = [&](const lanes::BoundFolder& folder) {
    const std::string prefix = without_trailing_slashes(paths::forward_slashes(folder.folder));
    if (prefix.empty()) return;
    const bool holds = wanted == prefix || wanted.rfind(prefix == "/" ? prefix : prefix + "/", 0) == 0;
    if (holds && (!best || prefix.size() > best_length)) {
      best = folder;
      best_length = prefix.size();
    }
  };
  consider(binding.main);
  for (const lanes::BoundFolder& folder : binding.attached) consider(folder);
  if (!best && !paths::is_host_path_for(binding.main.folder, text)) return binding.main;
  return best;
}

Result<paths::ConfinedPath> resolve_confined_path_under_root(const ports::AppPaths& app,
                                                             const std::filesystem::path& root,
                                                             std::string_view path) {
  const std::string text = paths::forward_slashes(trim_white_space(path));
  if (auto mapped = paths::map_brain_virtual_path(text)) {
    auto brain_dir = paths::workspace_brain_data_dir(app, root);
    if (!brain_dir.ok()) return Err(brain_dir.error());
    // The rest of a skills or memories path stays inside the brain data folder.
    return paths::confine_beneath(*brain_dir, *mapped);
  }
  // "~" means a home folder to whoever wrote it; a folder named "~" in the workspace is no stand-in.
  if (!text.empty() && text.front() == '~') return escape();
  auto confined = confine_workspace_path(root, text);
  if (!confined.ok()) return confined;
  // Whatever folder is bound, the application's own folders are out of reach.
  if (Status outside = paths::check_outside_own_folders(app, std::filesystem::absolute(confined->joined()), text);
      !outside.ok()) {
    return Err(outside.error());
  }
  return confined;
}

Result<std::filesystem::path> resolve_path_under_root(const ports::AppPaths& app,
                                                      const std::filesystem::path& root, std::string_view path) {
  auto confined = resolve_confined_path_under_root(app, root, path);
  if (!confined.ok()) return Err(confined.error());
  return confined->joined();
}

Result<std::filesystem::path> require_canvas_folder(const std::optional<std::string>& folder,
                                                    const std::vector<OpenFolder>& open, bool writable_needed) {
  const std::string text = folder ? trimmed(*folder) : std::string();
  if (text.empty()) return Err(std::string(kCanvasFolderRequired));
  // The folder the page works in is checked as a chat folder is (a writable one when writing), and
  // used by its real path. A read of a system folder nobody opened is refused below as not open.
  auto checked = paths::check_chat_folder(std::filesystem::path(text), writable_needed);
  if (!checked.ok()) {
    const std::string& error = checked.error();
    if (error == paths::kWorkspaceMissing || error == paths::kWorkspaceNotFolder) {
      return Err(std::string(kCanvasFolderNotDirectory) + text);
    }
    return Err(error);
  }
  // Only a folder the user has open somewhere: a page cannot reach the rest of the disk by naming it.
  bool reachable = false;
  bool writable = false;
  for (const OpenFolder& each : open) {
    if (!paths::path_is_within(each.real, *checked)) continue;
    reachable = true;
    writable = writable || each.writable;
  }
  if (!reachable) return Err(std::string(kCanvasFolderNotOpen) + text);
  if (writable_needed && !writable) return Err(std::string(paths::kPathReadOnlyError));
  return checked;
}

Result<lanes::ChatBinding> require_chat_binding(lanes::ChatLaneHost& host,
                                                const std::optional<std::string>& thread_id) {
  const std::string id = thread_id ? trimmed(*thread_id) : std::string();
  if (id.empty()) return Err("Tool I/O requires threadId (chat lane bind).");
  auto binding = lanes::binding_for_chat(host.lanes(), id);
  if (!binding) return Err("Chat `" + id + "` has no folder bind. Bind the chat before tool I/O.");
  return *binding;
}

Result<std::filesystem::path> bound_main_folder(lanes::ChatLaneHost& host, std::string_view thread_id) {
  auto binding = require_chat_binding(host, std::string(thread_id));
  if (!binding.ok()) return Err(binding.error());
  const std::filesystem::path folder = binding->main.folder;
  if (!is_existing_folder(folder)) {
    return Err("Chat `" + binding->chat_id + "` folder bind is not a directory: " + binding->main.folder);
  }
  return folder;
}

Result<ResolvedToolPath> resolve_path_in_bound_folders(const ports::AppPaths& app,
                                                       const lanes::ChatBinding& binding,
                                                       std::string_view path, bool writable_needed) {
  const std::optional<lanes::BoundFolder> chosen = resolve_absolute_workspace_path(binding, path);
  if (!chosen) return escape();
  if (writable_needed && !chosen->is_writable) return Err(std::string(paths::kPathReadOnlyError));
  if (!is_existing_folder(chosen->folder)) return Err("Bound folder is not a directory: " + chosen->folder);
  auto confined = resolve_confined_path_under_root(app, chosen->folder, path);
  if (!confined.ok()) return Err(confined.error());
  const std::filesystem::path resolved = confined->joined();
  if (writable_needed) {
    if (Status clear = check_writable_target(app, path, resolved); !clear.ok()) return Err(clear.error());
    // A read-only folder nested in the chosen one (or reached through a link) keeps its rule.
    std::vector<std::filesystem::path> real_folders;
    std::vector<bool> writable;
    auto add = [&](const lanes::BoundFolder& folder) {
      if (auto real = paths::resolve_real_path(paths::normalize_path_lexically(std::filesystem::absolute(folder.folder)))) {
        real_folders.push_back(*real);
        writable.push_back(folder.is_writable);
      }
    };
    add(binding.main);
    for (const lanes::BoundFolder& folder : binding.attached) add(folder);
    if (auto real = paths::resolve_real_path(std::filesystem::absolute(resolved))) {
      if (auto holder = paths::holding_folder(real_folders, *real); holder && !writable[*holder]) {
        return Err(std::string(paths::kPathReadOnlyError));
      }
    }
  }
  return ResolvedToolPath{chosen->folder, resolved, *confined};
}

Result<ResolvedToolPath> resolve_tool_io_path(lanes::ChatLaneHost& host,
                                              const std::optional<std::string>& thread_id,
                                              const std::optional<std::string>& canvas_folder,
                                              std::string_view path, bool writable_needed,
                                              const std::vector<OpenFolder>& open_folders) {
  if (thread_id && !trimmed(*thread_id).empty()) {
    auto binding = require_chat_binding(host, thread_id);
    if (!binding.ok()) return Err(binding.error());
    return resolve_path_in_bound_folders(host.paths(), *binding, path, writable_needed);
  }
  auto folder = require_canvas_folder(canvas_folder, open_folders, writable_needed);
  if (!folder.ok()) return Err(folder.error());
  auto confined = resolve_confined_path_under_root(host.paths(), *folder, path);
  if (!confined.ok()) return Err(confined.error());
  if (writable_needed) {
    if (Status clear = check_writable_target(host.paths(), path, confined->joined()); !clear.ok()) {
      return Err(clear.error());
    }
  }
  return ResolvedToolPath{*folder, confined->joined(), *confined};
}

paths::RootedPath path_below_root(const ResolvedToolPath& resolved, std::string_view named) {
  if (paths::map_brain_virtual_path(paths::forward_slashes(trim_white_space(named)))) {
    return paths::RootedPath::from_text(named);
  }
  return paths::RootedPath::of(resolved.confined);
}

Result<WritableToolPath> resolve_tool_write_path(lanes::ChatLaneHost& host, const std::optional<std::string>& thread_id,
                                                 const std::optional<std::string>& canvas_folder,
                                                 std::string_view path, const std::vector<OpenFolder>& open_folders) {
  auto resolved = resolve_tool_io_path(host, thread_id, canvas_folder, path, true, open_folders);
  if (!resolved.ok()) return Err(resolved.error());
  return WritableToolPath(std::move(resolved).value(), std::string(path));
}

}  // namespace quorvex::workspace
