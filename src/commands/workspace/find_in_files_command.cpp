#include "commands/workspace/find_in_files_command.h"

#include <filesystem>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "paths/own_folders.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "workspace/text_find.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::commands {

runtime::Task<void> find_in_files(shell::InvokeCall call, FindInFilesArgs args) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto root = registry::require_window_workspace_root(**registry, call.window_label);
  if (reject_on_error(call, root)) co_return;
  // As many threads as the index build of the workspace is given.
  auto locks = take_state<workspace::WorkspaceIndexLocks>(call, "indexLocks");
  if (reject_on_error(call, locks)) co_return;
  auto job = [root = *root, query = std::move(args.query),
              limit = args.max_results.value_or(workspace::kTextFindDefaultLines),
              threads = (*locks)->build_threads(), app = (*registry)->paths()]() {
    // The application's own folders are never searched, even when the window's folder holds them.
    return workspace::find_text_in_workspace(root, query, limit, threads, paths::own_folders_below(app, root));
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

}  // namespace quorvex::commands
