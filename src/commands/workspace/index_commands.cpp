#include "commands/workspace/index_commands.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/event_sink.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "workspace/index_progress.h"
#include "workspace/locked_index_jobs.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

runtime::Task<void> workspace_tree_generation(shell::InvokeCall call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto generations = take_state<workspace::TreeGenerations>(call, "treeGenerations");
  if (reject_on_error(call, generations)) co_return;
  auto root = registry::require_window_workspace_root(**registry, call.window_label);
  if (reject_on_error(call, root)) co_return;

  auto job = [generations = std::move(generations).value(), root = *root]() -> Result<std::uint64_t> {
    return generations->get(root);
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> index_workspace_blocks(shell::InvokeCall call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto locks = take_state<workspace::WorkspaceIndexLocks>(call, "indexLocks");
  if (reject_on_error(call, locks)) co_return;
  auto events = take_state<ports::EventSink>(call, "events");
  if (reject_on_error(call, events)) co_return;
  auto store = registry::require_window_blocks_db(**registry, call.window_label);
  if (reject_on_error(call, store)) co_return;

  auto job = [locks = std::move(locks).value(), events = std::move(events).value(), label = call.window_label,
              root = store->first, store = store->second]() -> Status {
    auto progress = [&](std::uint64_t done, std::uint64_t total) {
      workspace::emit_workspace_index_progress(*events, label, done, total);
    };
    return workspace::index_workspace_locked(*locks, root, store, progress);
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

}  // namespace quorvex::commands
