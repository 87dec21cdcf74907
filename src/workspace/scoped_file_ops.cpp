#include "workspace/scoped_file_ops.h"

#include <filesystem>
#include <utility>

#include "paths/file_text.h"
#include "paths/own_folders.h"
#include "paths/path_forms.h"
#include "paths/path_rules.h"
#include "registry/window_registry.h"
#include "support/diag.h"
#include "records/record_json.h"
#include "support/text.h"
#include "workspace/desktop_fs_change.h"
#include "workspace/git_settings_writes.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

Result<ResolvedToolPath> resolve(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path,
                                 bool writable_needed) {
  return resolve_tool_io_path(lanes, scope.thread_id, scope.workspace_root_path, path, writable_needed,
                              scope.open_folders);
}

bool has_thread(const FolderScope& scope) { return scope.thread_id && !trimmed(*scope.thread_id).empty(); }

// Remembers the file's text before this first change by the window (only the lock can fail, and
// a failed record must not stop the change).
void record_baseline(const ChangingWindow& window, const fs::path& root, const paths::RootedPath& path,
                     const fs::path& target) {
  const registry::FileChange change{root, path.text(), target};
  if (Status recorded = registry::record_file_baseline(window.registry, window.label, change); !recorded.ok()) {
    diag::line(diag::kDesktop, "file baseline not recorded: " + recorded.error());
  }
}

}  // namespace

Result<std::string> read_file_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path) {
  auto resolved = resolve(lanes, scope, path, false);
  if (!resolved.ok()) return Err(resolved.error());
  return paths::read_utf8_file(resolved->confined);
}

Result<std::vector<FileReadResult>> read_files_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope,
                                                        const std::vector<std::string>& paths) {
  std::optional<lanes::ChatBinding> binding;
  std::optional<fs::path> canvas;
  if (has_thread(scope)) {
    auto found = require_chat_binding(lanes, scope.thread_id);
    if (!found.ok()) return Err(found.error());
    binding = std::move(found).value();
  } else {
    auto found = require_canvas_folder(scope.workspace_root_path, scope.open_folders, false);
    if (!found.ok()) return Err(found.error());
    canvas = std::move(found).value();
  }
  std::vector<ReadTarget> targets;
  for (const std::string& path : paths) {
    Result<paths::ConfinedPath> target = Err("");
    if (binding) {
      auto resolved = resolve_path_in_bound_folders(lanes.paths(), *binding, path, false);
      target = resolved.ok() ? Result<paths::ConfinedPath>(resolved->confined)
                             : Result<paths::ConfinedPath>(Err(resolved.error()));
    } else {
      target = resolve_confined_path_under_root(lanes.paths(), *canvas, path);
    }
    if (!target.ok()) return Err(target.error());
    targets.push_back({*target, paths::rooted_path_form(path)});
  }
  return read_target_texts(targets);
}

Result<ScopedWrite> write_file_in_scope(lanes::ChatLaneHost& lanes, const ChangingWindow& window,
                                        const FolderScope& scope, std::string_view path, const std::string& content,
                                        const std::optional<std::string>& source, const WorkspaceChangeHooks& hooks) {
  auto target = resolve_tool_write_path(lanes, scope.thread_id, scope.workspace_root_path, path, scope.open_folders);
  if (!target.ok()) return Err(target.error());
  return write_resolved_file(lanes.paths(), window, *target, content, source, hooks);
}

Result<ScopedWrite> write_resolved_file(const ports::AppPaths& app, const ChangingWindow& window,
                                        const WritableToolPath& target, const std::string& content,
                                        const std::optional<std::string>& source, const WorkspaceChangeHooks& hooks) {
  const ResolvedToolPath& resolved = target.resolved();
  // Refused before anything else happens: no baseline, no brain folder.
  if (resolved.confined.relative.empty()) return Err(std::string(kWriteRootError));
  // Neither the agent nor a remote device writes what git would run for the user later.
  const bool agent_write = source && parse_edit_writer_kind(*source) == EditWriterKind::Agent;
  if (agent_write) {
    if (auto refused = git_settings_write_refusal(resolved.root, resolved.path, content, target.named(), git_user_files(app))) {
      return Err(std::move(*refused));
    }
  }
  record_baseline(window, resolved.root, target.below_root(), resolved.path);
  const WriteFileRequest request{resolved.root, resolved.confined, target.named(), content, source,
                                 target.below_root()};
  auto written = write_workspace_file(app, request, hooks);
  if (!written.ok()) return Err(written.error());
  ScopedWrite out{std::move(written).value(), std::nullopt};
  if (agent_write) {
    auto text = to_json_text(records::to_json_value(agent_write_change(request, out.result)));
    if (text.ok()) {
      Json parsed = Json::parse(*text, nullptr, false);
      if (!parsed.is_discarded()) out.agent_change = std::move(parsed);
    }
  }
  return out;
}

Status create_folder_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path,
                              const WorkspaceChangeHooks& hooks) {
  auto resolved = resolve(lanes, scope, path, true);
  if (!resolved.ok()) return Err(resolved.error());
  return create_workspace_folder(resolved->root, resolved->confined, hooks);
}

Result<bool> remove_empty_folder_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path,
                                          const WorkspaceChangeHooks& hooks) {
  auto resolved = resolve(lanes, scope, path, true);
  if (!resolved.ok()) return Err(resolved.error());
  return remove_empty_workspace_folder(resolved->root, resolved->confined, hooks);
}

Result<PathChangeResult> delete_path_in_scope(lanes::ChatLaneHost& lanes, const ChangingWindow& window,
                                              const FolderScope& scope, std::string_view path,
                                              const WorkspaceChangeHooks& hooks) {
  auto resolved = resolve(lanes, scope, path, true);
  if (!resolved.ok()) return Err(resolved.error());
  // Refused before anything else happens: no baseline, no brain folder.
  if (names_folder_root(resolved->root, resolved->path)) return Err(std::string(kDeleteRootError));
  auto store = index_store_file(lanes.paths(), resolved->root);
  if (!store.ok()) return Err(store.error());
  const paths::RootedPath below_root = path_below_root(*resolved, path);
  record_baseline(window, resolved->root, below_root, resolved->path);
  return delete_workspace_path(resolved->root, resolved->confined, below_root, *store, hooks);
}

Result<PathChangeResult> move_path_in_scope(lanes::ChatLaneHost& lanes, const ChangingWindow& window,
                                            const FolderScope& scope, std::string_view from,
                                            std::string_view to, const WorkspaceChangeHooks& hooks) {
  auto source = resolve(lanes, scope, from, true);
  if (!source.ok()) return Err(source.error());
  auto destination = resolve(lanes, scope, to, true);
  if (!destination.ok()) return Err(destination.error());
  if (names_folder_root(source->root, source->path)) return Err(std::string(kMoveRootError));
  auto from_store = index_store_file(lanes.paths(), source->root);
  if (!from_store.ok()) return Err(from_store.error());
  auto to_store = index_store_file(lanes.paths(), destination->root);
  if (!to_store.ok()) return Err(to_store.error());
  const paths::RootedPath from_path = path_below_root(*source, from);
  record_baseline(window, source->root, from_path, source->path);
  const std::string from_text = paths::rooted_path_form(from);
  const std::string to_text = paths::rooted_path_form(to);
  auto plan = plan_move(from_text, to_text);
  if (!plan.ok()) return Err(plan.error());
  if (*plan == MovePlan::Nothing) return PathChangeResult{};
  const MoveRequest request{source->root,          source->confined, *from_store, destination->root,
                            destination->confined, *to_store,        from_text,   to_text,
                            from_path, path_below_root(*destination, to)};
  return move_workspace_path(request, hooks);
}

Result<std::string> list_folder_in_scope(lanes::ChatLaneHost& lanes, const FolderScope& scope, std::string_view path) {
  auto resolved = resolve(lanes, scope, path, false);
  if (!resolved.ok()) return Err(resolved.error());
  // The application's own folders that lie right in this one are left out of the listing.
  std::vector<std::string> own_names;
  for (const std::string& own : paths::own_folders_below(lanes.paths(), resolved->path)) {
    if (own.size() > 1 && own.find('/', 1) == std::string::npos) own_names.push_back(own.substr(1));
  }
  return list_directory(resolved->confined, own_names);
}

}  // namespace quorvex::workspace
