#include "commands/window/window_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "desk/window_reopen.h"
#include "desk/workspace_open.h"
#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"
#include "records/workspace_state.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "support/text.h"
#include "system/folder_picker.h"

namespace quorvex::commands {
namespace {

constexpr const char* kChatFolderTitle = "Choose folder for this chat";

Result<JsonText> workspace_state_text(const std::optional<std::string>& root) {
  Result<std::string> text = records::write_workspace_state({root.has_value(), root.value_or(std::string())});
  if (!text.ok()) return Err(text.error());
  return JsonText{std::move(text).value()};
}

// The root attached to the window's entry; reading it registers the window.
Result<std::optional<std::string>> attached_root(registry::AppRegistry& registry, const std::string& label) {
  auto windows = registry.lock_windows();
  if (!windows.ok()) return Err(registry::kDesktopStateLockFailed);
  const registry::WindowEntry& entry = (**windows)[label];
  if (!entry.workspace_root) return std::optional<std::string>();
  return std::optional<std::string>(to_valid_utf8(entry.workspace_root->string()));
}

}  // namespace

runtime::Task<void> get_workspace_state(shell::InvokeCall call) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto attached = attached_root(**registry, call.window_label);
  if (reject_on_error(call, attached)) co_return;
  if (*attached) {
    respond_command_result(call, workspace_state_text(*attached));
    co_return;
  }
  // No folder yet in this run of the app: the window takes up the one it worked on last.
  auto host = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, host)) co_return;
  auto paths = take_state<ports::AppPaths>(call, "paths");
  if (reject_on_error(call, paths)) co_return;
  auto job = [host = *host, paths = *paths, label = call.window_label] {
    return desk::reopen_last_workspace(*host, *paths, label);
  };
  const std::optional<std::string> reopened = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, workspace_state_text(reopened));
}

void set_window_background(shell::InvokeCall& call, const std::string& /*hex*/) {
  // The window keeps the colour it was built with; the text is read only to check the call.
  respond_command_result(call, Status());
}

void set_window_title(shell::InvokeCall& call, const std::string& title) {
  respond_command_result(call, call.app->backend().set_title(call.window_label, title));
}

runtime::Task<void> pick_workspace_folder(shell::InvokeCall call) {
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  std::string title = desk::kOpenWorkspaceTitle;
  auto& app = *call.app;
  auto picked = co_await system::pick_canonical_folder(dialogs(app), app.runtime(), call.window_label, std::move(title));
  if (reject_on_error(call, picked)) co_return;
  if (!picked->has_value()) {
    call.responder.reject_message(desk::kWorkspaceSelectionCancelled);
    co_return;
  }
  respond_command_result(call, Result<std::string>(**picked));
}

runtime::Task<void> pick_folder_path(shell::InvokeCall call) {
  std::string title = kChatFolderTitle;
  auto& app = *call.app;
  auto picked = co_await system::pick_canonical_folder(dialogs(app), app.runtime(), call.window_label, std::move(title));
  respond_command_result(call, picked);
}

}  // namespace quorvex::commands
