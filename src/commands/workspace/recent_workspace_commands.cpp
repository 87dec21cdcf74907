#include "commands/workspace/recent_workspace_commands.h"

#include <string>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "registry/recent_workspaces.h"
#include "shell/app.h"

namespace quorvex::commands {
namespace {

Result<OrderedJson> as_window_list(const Result<std::vector<records::RecentWorkspace>>& entries) {
  if (!entries.ok()) return Err(entries.error());
  return registry::recent_workspaces_json(*entries);
}

}  // namespace

runtime::Task<void> list_recent_workspaces(shell::InvokeCall call) {
  auto job = [paths = app_paths(*call.app)] { return as_window_list(registry::load_recent_workspaces(paths)); };
  auto listed = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, listed);
}

runtime::Task<void> remember_workspace(shell::InvokeCall call, std::string path) {
  // A named job: GCC 12 destroys closure temporaries of a co_await expression twice.
  auto job = [paths = app_paths(*call.app), path = std::move(path)] {
    return as_window_list(registry::remember_recent_workspace(paths, path));
  };
  auto remembered = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, remembered);
}

}  // namespace quorvex::commands
