#include "gateway/remote/remote_request.h"

#include <utility>

#include "desk/window_listable_folders.h"
#include "lanes/chat_lane_host.h"
#include "lanes/lane_events.h"
#include "ports/windows.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::gateway::remote {

namespace {

bool chat_named(const workspace::FolderScope& scope) {
  return scope.thread_id && !trimmed(*scope.thread_id).empty();
}

// The window a terminal's owner names (`terminalOwner.windowLabel`), the last spelling of the window.
std::optional<std::string> terminal_owner_window(const Json& payload) {
  const Json* owner = payload.is_object() ? find_member(payload, "terminalOwner") : nullptr;
  const Json* label = owner != nullptr && owner->is_object() ? find_member(*owner, "windowLabel") : nullptr;
  if (label == nullptr || !label->is_string()) return std::nullopt;
  return label->get<std::string>();
}

}  // namespace

RemoteRequest remote_request(shell::App& app, ports::GatewayControl& gateway, const BrokerCommand& command) {
  RemoteCommandContext context = read_remote_request<RemoteCommandContext>(command.payload).value();
  if (!context.window_label) context.window_label = terminal_owner_window(command.payload);
  std::string window = remote_target_window(app, context);
  return RemoteRequest{app, gateway, command, std::move(context), std::move(window)};
}

std::string remote_target_window(shell::App& app, const RemoteCommandContext& context) {
  const auto& windows = app.state().get<ports::WindowDirectory>();
  if (context.window_label && windows.has_window(*context.window_label)) return *context.window_label;
  return lanes::focused_window_label(windows);
}

bool window_has_open_project(shell::App& app, const std::string& window_label) {
  auto windows = app.state().get<registry::AppRegistry>().lock_windows();
  if (!windows.ok()) return false;
  const auto& map = *windows.value();
  auto entry = map.find(window_label);
  return entry != map.end() && entry->second.workspace_root.has_value();
}

Result<workspace::FolderScope> remote_folder_scope(shell::App& app, const RemoteCommandContext& context) {
  workspace::FolderScope scope{context.thread_id, context.workspace_root_path, {}};
  if (chat_named(scope)) return scope;
  if (!scope.workspace_root_path) return Err(std::string(workspace::kCanvasFolderRequired));
  auto& lanes = app.state().get<lanes::ChatLaneHost>();
  scope.open_folders = desk::app_open_folders(lanes.lanes(), app.state().get<registry::AppRegistry>());
  return scope;
}

Result<std::filesystem::path> remote_target_folder(shell::App& app, const RemoteCommandContext& context) {
  auto scope = remote_folder_scope(app, context);
  if (!scope.ok()) return Err(scope.error());
  if (chat_named(scope.value())) {
    return workspace::bound_main_folder(app.state().get<lanes::ChatLaneHost>(), *scope.value().thread_id);
  }
  return workspace::require_canvas_folder(scope.value().workspace_root_path, scope.value().open_folders, false);
}

}  // namespace quorvex::gateway::remote
