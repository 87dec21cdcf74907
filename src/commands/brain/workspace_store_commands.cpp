#include "commands/brain/workspace_store_commands.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/brain/brain_command_frame.h"
#include "commands/brain/brain_store_paths.h"
#include "commands/core/respond.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "support/private_files.h"
#include "workspace/brain_cache_reset.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

namespace {

using WindowPath = Result<fs::path> (*)(registry::AppRegistry&, const std::string&);

// Takes `registry` and finds the window's path with `find`.
Result<fs::path> window_path_of_call(shell::InvokeCall& call, WindowPath find) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (!registry.ok()) return Err(registry);
  return find(**registry, call.window_label);
}

runtime::Task<void> answer_file_exists(shell::InvokeCall call, WindowPath find) {
  auto path = window_path_of_call(call, find);
  if (reject_on_error(call, path)) co_return;
  auto job = [path = *path]() -> Result<bool> {
    std::error_code error;
    return fs::is_regular_file(path, error);
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

runtime::Task<void> answer_no_blocks(shell::InvokeCall call) {
  auto path = window_path_of_call(call, &registry::window_blocks_db_path);
  if (reject_on_error(call, path)) co_return;
  respond_command_result(call, Result<Json>(Json::array()));
}

}  // namespace

runtime::Task<void> workspace_brain_sqlite_exists(shell::InvokeCall call) {
  return answer_file_exists(std::move(call), &registry::window_brain_db_path);
}

runtime::Task<void> workspace_blocks_sqlite_exists(shell::InvokeCall call) {
  return answer_file_exists(std::move(call), &registry::window_blocks_db_path);
}

runtime::Task<void> reset_workspace_brain_cache(shell::InvokeCall call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto job = [&owner = history_stores(*call.app), registry = *registry, label = call.window_label]() -> Result<bool> {
    Status reset = workspace::reset_window_brain_cache(owner, *registry, label);
    if (!reset.ok()) return Err(reset);
    return true;
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

runtime::Task<void> fetch_workspace_blocks_by_ids(shell::InvokeCall call, std::vector<std::string> /*ids*/) {
  return answer_no_blocks(std::move(call));
}

runtime::Task<void> fetch_workspace_blocks_by_paths(shell::InvokeCall call, std::vector<std::string> /*paths*/) {
  return answer_no_blocks(std::move(call));
}

runtime::Task<void> write_workspace_brain_debug_file(shell::InvokeCall call, DebugFileArgs args) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto file = registry::window_brain_cache_file_path(**registry, call.window_label, args.path);
  if (reject_on_error(call, file)) co_return;

  auto job = [file = *file, content = std::move(args.content)]() -> Status {
    if (!file.has_parent_path()) return Err("WorkspaceBrain debug path has no parent.");
    return write_private_file(file, content);
  };
  respond_command_result(call, co_await run_store_job(call, std::move(job)));
}

}  // namespace quorvex::commands
