#include "commands/files/file_commands.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "desk/window_listable_folders.h"
#include "lanes/chat_lane_host.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "support/diag.h"
#include "support/text.h"
#include "workspace/diff_review.h"
#include "workspace/file_tree.h"
#include "workspace/scoped_file_ops.h"
#include "workspace/workspace_change_hooks.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

namespace {

// Where the paths of a command resolve. Without a chat the explicit folder must be one the
// application has open, so the folders open now are gathered (this reads the file system).
template <class Args>
workspace::FolderScope scope_of(const Args& args, lanes::ChatLaneHost& lanes, registry::AppRegistry& registry) {
  workspace::FolderScope scope{args.thread_id, args.workspace_root_path, {}};
  const bool in_chat = args.thread_id && !trimmed(*args.thread_id).empty();
  if (!in_chat && args.workspace_root_path) scope.open_folders = desk::app_open_folders(lanes.lanes(), registry);
  return scope;
}

// What a change tells: the tree generations, the index under its locks and the edit attribution.
Result<workspace::WorkspaceChangeHooks> take_change_hooks(const shell::InvokeCall& call) {
  auto locks = take_state<workspace::WorkspaceIndexLocks>(call, "indexLocks");
  if (!locks.ok()) return Err(locks.error());
  auto generations = take_state<workspace::TreeGenerations>(call, "treeGenerations");
  if (!generations.ok()) return Err(generations.error());
  auto attribution = take_state<workspace::EditAttribution>(call, "editAttribution");
  if (!attribution.ok()) return Err(attribution.error());
  return workspace::make_workspace_change_hooks(std::move(locks).value(), std::move(generations).value(),
                                                std::move(attribution).value());
}

// The state of the commands that change files: the registry (for the window's baselines), the
// chat lanes (for the chat's folders) and the hooks their changes are told through.
struct ChangeState {
  std::shared_ptr<registry::AppRegistry> registry;
  std::shared_ptr<lanes::ChatLaneHost> lanes;
  workspace::WorkspaceChangeHooks hooks;
};

Result<ChangeState> take_change_state(const shell::InvokeCall& call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (!registry.ok()) return Err(registry.error());
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (!lanes.ok()) return Err(lanes.error());
  auto hooks = take_change_hooks(call);
  if (!hooks.ok()) return Err(hooks.error());
  return ChangeState{std::move(registry).value(), std::move(lanes).value(), std::move(hooks).value()};
}

// Takes the registry and the chat lanes, runs `work(lanes, registry)` on the blocking pool and
// answers its outcome.
template <class Work>
runtime::Task<void> answer_on_lanes(shell::InvokeCall call, Work work) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto job = [registry = std::move(registry).value(), lanes = std::move(lanes).value(), work = std::move(work)] {
    return work(*lanes, *registry);
  };
  auto outcome = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, outcome);
}

// Takes the registry, the chat lanes and the change hooks, runs `work(lanes, registry, hooks)` on
// the blocking pool and answers its outcome.
template <class Work>
runtime::Task<void> answer_on_lanes_with_hooks(shell::InvokeCall call, Work work) {
  auto state = take_change_state(call);
  if (reject_on_error(call, state)) co_return;
  auto job = [state = std::move(state).value(), work = std::move(work)] {
    return work(*state.lanes, *state.registry, state.hooks);
  };
  auto outcome = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, outcome);
}

// Takes the registry, the chat lanes and the change hooks, runs `work(lanes, window, hooks)` on
// the blocking pool and answers its outcome.
template <class Work>
runtime::Task<void> answer_change(shell::InvokeCall call, Work work) {
  auto state = take_change_state(call);
  if (reject_on_error(call, state)) co_return;
  auto job = [state = std::move(state).value(), label = call.window_label, work = std::move(work)] {
    return work(*state.lanes, workspace::ChangingWindow{*state.registry, label}, state.hooks);
  };
  auto outcome = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, outcome);
}

}  // namespace

runtime::Task<void> read_file(shell::InvokeCall call, PathInFoldersArgs args) {
  return answer_on_lanes(std::move(call), [args = std::move(args)](lanes::ChatLaneHost& lanes,
                                                                   registry::AppRegistry& registry) {
    return workspace::read_file_in_scope(lanes, scope_of(args, lanes, registry), args.path);
  });
}

runtime::Task<void> read_files(shell::InvokeCall call, PathsInFoldersArgs args) {
  return answer_on_lanes(std::move(call), [args = std::move(args)](lanes::ChatLaneHost& lanes,
                                                                   registry::AppRegistry& registry) {
    return workspace::read_files_in_scope(lanes, scope_of(args, lanes, registry), args.paths);
  });
}

runtime::Task<void> write_file(shell::InvokeCall call, WriteFileArgs args) {
  auto state = take_change_state(call);
  if (reject_on_error(call, state)) co_return;
  auto job = [state = std::move(state).value(), label = call.window_label, args = std::move(args)] {
    return workspace::write_file_in_scope(*state.lanes, workspace::ChangingWindow{*state.registry, label},
                                          scope_of(args, *state.lanes, *state.registry), args.path, args.content,
                                          args.source, state.hooks);
  };
  auto written = co_await call.app->runtime().run_blocking(std::move(job));
  if (reject_on_error(call, written)) co_return;
  if (written->agent_change) {
    if (Status sent = call.app->emit("vantor://desktop-fs-change", *written->agent_change); !sent.ok()) {
      diag::line(diag::kDesktop, "desktop-fs-change emit failed: " + sent.error());
    }
  }
  respond_command_result(call, Result<workspace::WriteFileResult>(std::move(written->result)));
}

runtime::Task<void> create_folder(shell::InvokeCall call, PathInFoldersArgs args) {
  return answer_on_lanes_with_hooks(std::move(call), [args = std::move(args)](
                                                         lanes::ChatLaneHost& lanes, registry::AppRegistry& registry,
                                                         const workspace::WorkspaceChangeHooks& hooks) {
    return workspace::create_folder_in_scope(lanes, scope_of(args, lanes, registry), args.path, hooks);
  });
}

runtime::Task<void> remove_empty_folder(shell::InvokeCall call, PathInFoldersArgs args) {
  return answer_on_lanes_with_hooks(std::move(call), [args = std::move(args)](
                                                         lanes::ChatLaneHost& lanes, registry::AppRegistry& registry,
                                                         const workspace::WorkspaceChangeHooks& hooks) {
    return workspace::remove_empty_folder_in_scope(lanes, scope_of(args, lanes, registry), args.path, hooks);
  });
}

runtime::Task<void> delete_file(shell::InvokeCall call, PathInFoldersArgs args) {
  return answer_change(std::move(call), [args = std::move(args)](lanes::ChatLaneHost& lanes,
                                                                 const workspace::ChangingWindow& window,
                                                                 const workspace::WorkspaceChangeHooks& hooks) {
    return workspace::delete_path_in_scope(lanes, window, scope_of(args, lanes, window.registry), args.path, hooks);
  });
}

runtime::Task<void> move_path(shell::InvokeCall call, MovePathArgs args) {
  return answer_change(std::move(call), [args = std::move(args)](lanes::ChatLaneHost& lanes,
                                                                 const workspace::ChangingWindow& window,
                                                                 const workspace::WorkspaceChangeHooks& hooks) {
    return workspace::move_path_in_scope(lanes, window, scope_of(args, lanes, window.registry), args.from_path,
                                         args.to_path, hooks);
  });
}

runtime::Task<void> list_dir(shell::InvokeCall call, PathInFoldersArgs args) {
  return answer_on_lanes(std::move(call), [args = std::move(args)](lanes::ChatLaneHost& lanes,
                                                                   registry::AppRegistry& registry) {
    return workspace::list_folder_in_scope(lanes, scope_of(args, lanes, registry), args.path);
  });
}

runtime::Task<void> review_workspace_diffs(shell::InvokeCall call, std::optional<Json> paths) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;

  auto job = [registry = *registry, label = call.window_label, paths = std::move(paths)]() -> Result<std::string> {
    auto review = registry::collect_window_review_entries(*registry, label, paths);
    if (!review.ok()) return Err(review.error());
    return workspace::render_workspace_diffs(review->entries, review->requested);
  };
  auto report = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, report);
}

runtime::Task<void> build_file_tree(shell::InvokeCall call, std::optional<std::string> folder) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;

  auto job = [registry = *registry, lanes = *lanes, label = call.window_label,
              folder = std::move(folder)]() -> Result<workspace::FileTreeResult> {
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
