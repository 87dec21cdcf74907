#include "commands/window/new_workspace_command.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "paths/brain_paths.h"
#include "records/workspace_state.h"
#include "lanes/chat_lane_host.h"
#include "shell/app.h"
#include "system/program_launch.h"
#include "system/program_search.h"
#include "workspace/new_workspace.h"

namespace quorvex::commands {
namespace {

// The git the new workspace is made with: on the search path, outside every folder an agent may
// write (a bound folder's `bin` on the user's PATH could hold a `git` of the agent's making, which
// would run unconfined). Found nowhere at all: the name, which fails to start as ever.
Result<std::string> workspace_git(shell::App& app) {
  const std::string search_path = app_settings(app).search_path.value_or("");
  std::vector<std::filesystem::path> writable;
  if (auto lanes = app.state().try_get<lanes::ChatLaneHost>()) writable = tools::agent_writable_folders(*lanes);
  if (auto found = system::find_program_outside("git", search_path, writable)) return found->string();
  if (auto anywhere = system::find_program("git", search_path)) {
    return Err("git is not run: the only one on the search path, " + anywhere->string() +
               ", lies in a folder an agent may write. The folder is made with its README.md.");
  }
  return std::string("git");
}

}  // namespace

runtime::Task<void> create_workspace(shell::InvokeCall call, std::string name) {
  auto cleaned = paths::sanitize_workspace_name(name);
  if (reject_on_error(call, cleaned)) co_return;
  // Any folder may hold the new workspace, so the choice is not checked as a workspace root. The
  // dialog is awaited: no worker is held while it is open. Named first: GCC 12 destroys a braced
  // temporary inside a co_await expression twice.
  ports::FolderDialog dialog{workspace::kCreateWorkspaceTitle, call.window_label};
  auto parent = co_await dialogs(*call.app).pick_folder_async(std::move(dialog));
  if (reject_on_error(call, parent)) co_return;
  if (!parent->has_value()) {
    call.responder.reject_message(workspace::kWorkspaceLocationCancelled);
    co_return;
  }

  // The job is a named local: a capturing lambda made inside the co_await expression is not kept
  // intact by the compiler's coroutine frame.
  std::filesystem::path folder = std::move(**parent);
  std::string folder_name = std::move(cleaned).value();
  auto job = [folder, folder_name, app = call.app]() -> Result<JsonText> {
    auto root = workspace::create_workspace_folder(folder, folder_name, workspace_git(*app));
    if (!root.ok()) return Err(root.error());
    Result<std::string> text = records::write_workspace_state(workspace::new_workspace_state(*root));
    if (!text.ok()) return Err(text.error());
    return JsonText{std::move(text).value()};
  };
  auto created = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, created);
}

}  // namespace quorvex::commands
