#include "commands/files/file_commands.h"
#include "paths/file_text.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/args.h"
#include "commands/call_state.h"
#include "commands/respond.h"
#include "desk/window_listable_folders.h"
#include "lanes/chat_lane_host.h"
#include "paths/path_rules.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "support/diag.h"
#include "support/text.h"
#include "workspace/diff_review.h"
#include "workspace/file_mutations.h"
#include "workspace/file_tree.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

namespace {

// Where a command's paths resolve: a chat's bound folders or one explicit folder.
struct FolderArgs {
  std::optional<std::string> thread_id;
  std::optional<std::string> workspace_root_path;
};

Result<FolderArgs> read_folder_args(const shell::InvokeCall& call) {
  auto thread_id = read_optional_arg<std::string>(call, "threadId");
  if (!thread_id.ok()) return Err(thread_id.error());
  auto root = read_optional_arg<std::string>(call, "workspaceRootPath");
  if (!root.ok()) return Err(root.error());
  return FolderArgs{std::move(thread_id).value(), std::move(root).value()};
}

// The state of the commands that change files: the registry (for the window's baselines), then
// the chat lanes (for the chat's folders).
struct ChangeState {
  std::shared_ptr<registry::AppRegistry> registry;
  std::shared_ptr<lanes::ChatLaneHost> lanes;
};

Result<ChangeState> take_change_state(const shell::InvokeCall& call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (!registry.ok()) return Err(registry.error());
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (!lanes.ok()) return Err(lanes.error());
  return ChangeState{std::move(registry).value(), std::move(lanes).value()};
}

// What file changes tell the tree generation, the index and the edit attribution.
// Those stores plug their operations in here once they exist.
workspace::WorkspaceChangeHooks change_hooks() { return {}; }

Result<workspace::ResolvedToolPath> resolve(lanes::ChatLaneHost& lanes, const FolderArgs& folder,
                                            std::string_view path, bool writable_needed) {
  return workspace::resolve_tool_io_path(lanes, folder.thread_id, folder.workspace_root_path, path,
                                         writable_needed);
}

bool has_thread(const FolderArgs& folder) { return folder.thread_id && !trimmed(*folder.thread_id).empty(); }

// Remembers the file's text before this first change by the window (only the lock can fail, and
// a failed record must not stop the change).
void record_baseline(registry::AppRegistry& registry, const std::string& label, const fs::path& root,
                     std::string_view path, const fs::path& target) {
  const registry::FileChange change{root, std::string(path), target};
  if (Status recorded = registry::record_file_baseline(registry, label, change); !recorded.ok()) {
    diag::line(diag::kDesktop, "file baseline not recorded: " + recorded.error());
  }
}

// The commands that act on one path of the chat's folders: read `path` and the
// folder arguments, resolve the path on the blocking pool and run `work` on it.
template <class Out, class Work>
runtime::Task<void> on_one_path(shell::InvokeCall call, bool writable_needed, Work work) {
  auto path = read_arg<std::string>(call, "path");
  if (reject_on_error(call, path)) co_return;
  auto folder = read_folder_args(call);
  if (reject_on_error(call, folder)) co_return;
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;

  auto job = [lanes = *lanes, folder = std::move(folder).value(), path = std::move(path).value(),
              writable_needed, work = std::move(work)]() -> Out {
    auto resolved = resolve(*lanes, folder, path, writable_needed);
    if (!resolved.ok()) return Err(resolved.error());
    return work(*resolved);
  };
  auto result = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, result);
}

}  // namespace

runtime::Task<void> read_file(shell::InvokeCall call) {
  return on_one_path<Result<std::string>>(std::move(call), false,
                                          [](const workspace::ResolvedToolPath& resolved) {
                                            return paths::read_utf8_file(resolved.confined);
                                          });
}

runtime::Task<void> read_files(shell::InvokeCall call) {
  auto paths = read_arg<std::vector<std::string>>(call, "paths");
  if (reject_on_error(call, paths)) co_return;
  auto folder = read_folder_args(call);
  if (reject_on_error(call, folder)) co_return;
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;

  auto job = [lanes = *lanes, folder = std::move(folder).value(),
              paths = std::move(paths).value()]() -> Result<std::vector<workspace::FileReadResult>> {
    std::optional<lanes::ChatBinding> binding;
    std::optional<fs::path> canvas;
    if (has_thread(folder)) {
      auto found = workspace::require_chat_binding(*lanes, folder.thread_id);
      if (!found.ok()) return Err(found.error());
      binding = std::move(found).value();
    } else {
      auto found = workspace::require_canvas_folder(folder.workspace_root_path);
      if (!found.ok()) return Err(found.error());
      canvas = std::move(found).value();
    }
    std::vector<workspace::ReadTarget> targets;
    for (const std::string& path : paths) {
      Result<paths::ConfinedPath> target = Err("");
      if (binding) {
        auto resolved = workspace::resolve_path_in_bound_folders(lanes->paths(), *binding, path, false);
        target = resolved.ok() ? Result<paths::ConfinedPath>(resolved->confined)
                               : Result<paths::ConfinedPath>(Err(resolved.error()));
      } else {
        target = workspace::resolve_confined_path_under_root(lanes->paths(), *canvas, path);
      }
      if (!target.ok()) return Err(target.error());
      targets.push_back({*target, paths::normalize_relative_path(path)});
    }
    return workspace::read_target_texts(targets);
  };
  auto results = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, results);
}

runtime::Task<void> write_file(shell::InvokeCall call) {
  auto path = read_arg<std::string>(call, "path");
  if (reject_on_error(call, path)) co_return;
  auto content = read_arg<std::string>(call, "content");
  if (reject_on_error(call, content)) co_return;
  auto source = read_optional_arg<std::string>(call, "source");
  if (reject_on_error(call, source)) co_return;
  auto folder = read_folder_args(call);
  if (reject_on_error(call, folder)) co_return;
  auto state = take_change_state(call);
  if (reject_on_error(call, state)) co_return;

  struct Written {
    workspace::WriteFileResult result;
    std::optional<Json> agent_change;  // the payload of the change event, for the agent's writes
  };
  auto job = [lanes = state->lanes, registry = state->registry, label = call.window_label,
              folder = std::move(folder).value(), path = std::move(path).value(),
              content = std::move(content).value(), source = std::move(source).value()]() -> Result<Written> {
    auto resolved = resolve(*lanes, folder, path, true);
    if (!resolved.ok()) return Err(resolved.error());
    // Refused before anything else happens: no baseline, no brain folder.
    if (resolved->confined.relative.empty()) return Err(std::string(workspace::kWriteRootError));
    record_baseline(*registry, label, resolved->root, path, resolved->path);
    const workspace::WriteFileRequest request{resolved->root, resolved->confined, path, content, source};
    auto written = workspace::write_workspace_file(lanes->paths(), request, change_hooks());
    if (!written.ok()) return Err(written.error());
    Written out{std::move(written).value(), std::nullopt};
    if (source && workspace::parse_edit_writer_kind(*source) == workspace::EditWriterKind::Agent) {
      auto payload = workspace::agent_write_change_payload(request, out.result);
      auto text = to_json_text(payload);
      if (text.ok()) out.agent_change = Json::parse(*text, nullptr, false);
    }
    return out;
  };
  auto written = co_await call.app->runtime().run_blocking(std::move(job));
  if (!written.ok()) {
    call.responder.reject_message(written.error());
    co_return;
  }
  if (written->agent_change && !written->agent_change->is_discarded()) {
    if (Status sent = call.app->emit("vantor://desktop-fs-change", *written->agent_change); !sent.ok()) {
      diag::line(diag::kDesktop, "desktop-fs-change emit failed: " + sent.error());
    }
  }
  respond_command_result(call, Result<workspace::WriteFileResult>(std::move(written->result)));
}

runtime::Task<void> create_folder(shell::InvokeCall call) {
  return on_one_path<Status>(std::move(call), true, [](const workspace::ResolvedToolPath& resolved) {
    return workspace::create_workspace_folder(resolved.root, resolved.confined, change_hooks());
  });
}

runtime::Task<void> delete_file(shell::InvokeCall call) {
  auto path = read_arg<std::string>(call, "path");
  if (reject_on_error(call, path)) co_return;
  auto folder = read_folder_args(call);
  if (reject_on_error(call, folder)) co_return;
  auto state = take_change_state(call);
  if (reject_on_error(call, state)) co_return;

  auto job = [lanes = state->lanes, registry = state->registry, label = call.window_label,
              folder = std::move(folder).value(), path = std::move(path).value()]() -> Status {
    auto resolved = resolve(*lanes, folder, path, true);
    if (!resolved.ok()) return Err(resolved.error());
    // Refused before anything else happens: no baseline, no brain folder.
    if (workspace::names_folder_root(resolved->root, resolved->path)) {
      return Err(std::string(workspace::kDeleteRootError));
    }
    auto store = workspace::index_store_file(lanes->paths(), resolved->root);
    if (!store.ok()) return Err(store.error());
    record_baseline(*registry, label, resolved->root, path, resolved->path);
    return workspace::delete_workspace_path(resolved->root, resolved->confined, path, *store, change_hooks());
  };
  auto deleted = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, deleted);
}

runtime::Task<void> move_path(shell::InvokeCall call) {
  auto from = read_arg<std::string>(call, "fromPath");
  if (reject_on_error(call, from)) co_return;
  auto to = read_arg<std::string>(call, "toPath");
  if (reject_on_error(call, to)) co_return;
  auto folder = read_folder_args(call);
  if (reject_on_error(call, folder)) co_return;
  auto state = take_change_state(call);
  if (reject_on_error(call, state)) co_return;

  auto job = [lanes = state->lanes, registry = state->registry, label = call.window_label,
              folder = std::move(folder).value(), from = std::move(from).value(),
              to = std::move(to).value()]() -> Status {
    auto source = resolve(*lanes, folder, from, true);
    if (!source.ok()) return Err(source.error());
    auto destination = resolve(*lanes, folder, to, true);
    if (!destination.ok()) return Err(destination.error());
    // The folder itself never moves: that would copy it into itself or empty the workspace.
    if (workspace::names_folder_root(source->root, source->path)) {
      return Err(std::string(workspace::kMoveRootError));
    }
    auto from_store = workspace::index_store_file(lanes->paths(), source->root);
    if (!from_store.ok()) return Err(from_store.error());
    auto to_store = workspace::index_store_file(lanes->paths(), destination->root);
    if (!to_store.ok()) return Err(to_store.error());
    record_baseline(*registry, label, source->root, from, source->path);
    const std::string from_text = paths::normalize_relative_path(from);
    const std::string to_text = paths::normalize_relative_path(to);
    auto plan = workspace::plan_move(from_text, to_text);
    if (!plan.ok()) return Err(plan.error());
    if (*plan == workspace::MovePlan::Nothing) return {};
    const workspace::MoveRequest request{
        source->root,          source->confined, *from_store, destination->root,
        destination->confined, *to_store,        from_text,   to_text};
    return workspace::move_workspace_path(request, change_hooks());
  };
  auto moved = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, moved);
}

runtime::Task<void> list_dir(shell::InvokeCall call) {
  return on_one_path<Result<std::string>>(std::move(call), false,
                                          [](const workspace::ResolvedToolPath& resolved) {
                                            return workspace::list_directory(resolved.confined);
                                          });
}

runtime::Task<void> review_workspace_diffs(shell::InvokeCall call) {
  auto args = take_optional_arg(call, "args");
  if (reject_on_error(call, args)) co_return;
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;

  auto job = [registry = *registry, label = call.window_label,
              args = std::move(args).value()]() -> Result<std::string> {
    auto review = registry::collect_window_review_entries(*registry, label, args);
    if (!review.ok()) return Err(review.error());
    return workspace::render_workspace_diffs(review->entries, review->requested);
  };
  auto report = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, report);
}

runtime::Task<void> build_file_tree(shell::InvokeCall call) {
  auto folder = read_optional_arg<std::string>(call, "folder");
  if (reject_on_error(call, folder)) co_return;
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;

  auto job = [registry = *registry, lanes = *lanes, label = call.window_label,
              folder = std::move(folder).value()]() -> Result<workspace::FileTreeResult> {
    const std::string named = folder ? trimmed(*folder) : std::string();
    fs::path root;
    if (!named.empty()) {
      // Only the window's own folders (and folders inside them) are listed.
      auto listable = desk::require_window_listable_folder(lanes->lanes(), *registry, label, named);
      if (!listable.ok()) return Err(listable.error());
      std::error_code error;
      if (!fs::is_directory(*listable, error)) return Err("Folder is not a directory: " + named);
      root = *listable;
    } else {
      auto open = registry::require_window_workspace_root(*registry, label);
      if (!open.ok()) return Err(open.error());
      root = *open;
    }
    return workspace::build_workspace_file_tree(lanes->paths(), root);
  };
  auto tree = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, tree);
}

}  // namespace quorvex::commands
