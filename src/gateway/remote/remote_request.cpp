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

std::optional<std::string> owner_window_label(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  auto owner = payload.find("terminalOwner");
  if (owner == payload.end() || !owner->is_object()) return std::nullopt;
  return payload_text(*owner, {"windowLabel"});
}

}  // namespace

std::optional<std::string> payload_text(const Json& payload, std::initializer_list<std::string_view> keys) {
  if (!payload.is_object()) return std::nullopt;
  for (std::string_view key : keys) {
    auto found = payload.find(key);
    if (found != payload.end() && found->is_string()) return found->get<std::string>();
  }
  return std::nullopt;
}

std::string remote_target_window(shell::App& app, const Json& payload) {
  const auto& windows = app.state().get<ports::WindowDirectory>();
  auto named = payload_text(payload, {"windowLabel", "window_label"});
  if (!named) named = owner_window_label(payload);
  if (named && windows.has_window(*named)) return *named;
  return lanes::focused_window_label(windows);
}

bool window_has_open_project(shell::App& app, const std::string& window_label) {
  auto windows = app.state().get<registry::AppRegistry>().lock_windows();
  if (!windows.ok()) return false;
  const auto& map = *windows.value();
  auto entry = map.find(window_label);
  return entry != map.end() && entry->second.workspace_root.has_value();
}

Result<workspace::FolderScope> remote_folder_scope(shell::App& app, const Json& payload) {
  workspace::FolderScope scope{payload_text(payload, {"threadId", "thread_id"}),
                               payload_text(payload, {"workspaceRootPath", "workspace_root_path"}),
                               {}};
  if (chat_named(scope)) return scope;
  if (!scope.workspace_root_path) return Err(std::string(workspace::kCanvasFolderRequired));
  auto& lanes = app.state().get<lanes::ChatLaneHost>();
  scope.open_folders = desk::app_open_folders(lanes.lanes(), app.state().get<registry::AppRegistry>());
  return scope;
}

Result<std::filesystem::path> remote_target_folder(shell::App& app, const Json& payload) {
  auto scope = remote_folder_scope(app, payload);
  if (!scope.ok()) return Err(scope.error());
  if (chat_named(scope.value())) {
    return workspace::bound_main_folder(app.state().get<lanes::ChatLaneHost>(), *scope.value().thread_id);
  }
  return workspace::require_canvas_folder(scope.value().workspace_root_path, scope.value().open_folders, false);
}

}  // namespace quorvex::gateway::remote
