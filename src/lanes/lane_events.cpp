#include "lanes/lane_events.h"

#include "brain/brain_paths.h"
#include "brain/workspace_meta_writes.h"
#include "lanes/lane_reads.h"
#include "support/text.h"

namespace quorvex::lanes {
namespace {

std::shared_ptr<state::ChatLaneHost> host_of(shell::App& app) { return app.state().try_get<state::ChatLaneHost>(); }

}  // namespace

void emit_desk_chat_changed(shell::App& app, const std::string& label, const std::string& chat_id,
                            const std::string& folder) {
  const std::string chat = trimmed(chat_id);
  const std::string root = trimmed(folder);
  if (!chat.empty() && !root.empty()) {
    if (auto brain = brain::workspace_brain_dir(root); brain.ok()) {
      (void)brain::record_desk_chat_thread(*brain / "workspace-history.sqlite", chat);
    }
  }
  (void)app.emit(kDeskChangedEvent, Json{{"deskChatId", chat_id}, {"folder", folder}});
  emit_window_view_changed(app, label);
}

void emit_window_view_changed(shell::App& app, const std::string& label) {
  auto host = host_of(app);
  if (!host) return;
  const WindowLaneView view = window_view_for(host->lanes(), label);
  (void)app.emit(kWindowViewChangedEvent,
                 Json{{"layout", layout_text(view.layout)},
                      {"columns", view.columns},
                      {"deskChatId", view.desk ? Json(*view.desk) : Json(nullptr)},
                      {"seatedSide", view.seated_side}});
}

void emit_open_lanes_changed(shell::App& app, const std::string& label, const std::string& chat_id, bool seated) {
  auto host = host_of(app);
  std::vector<std::string> side;
  if (host) side = seated_side_chats_for_window(host->lanes(), label);
  (void)app.emit(kOpenLanesChangedEvent,
                 Json{{"windowLabel", label}, {"chatId", chat_id}, {"seated", seated}, {"seatedSide", side}});
}

void emit_binding_changed(shell::App& app, const std::string& chat_id, const std::string& folder) {
  (void)app.emit(kBindingChangedEvent, Json{{"chatId", chat_id}, {"folder", folder}});
}

Status ensure_window_watcher(shell::App& app, state::ChatLaneHost& host, const std::string& label,
                             const std::string& folder) {
  auto starter = host.window_watcher_starter();
  if (!starter) return {};
  return starter(app, label, folder);
}

void announce_window_desk(shell::App& app, const std::string& label, state::ChatLaneHost& host) {
  const WindowLaneView view = window_view_for(host.lanes(), label);
  const std::string desk = view.desk.value_or(std::string());
  std::string folder;
  if (!desk.empty()) {
    if (auto binding = binding_for_chat(host.lanes(), desk)) folder = binding->main.folder;
  }
  emit_desk_chat_changed(app, label, desk, folder);
  emit_open_lanes_changed(app, label, desk, !desk.empty());
  if (!folder.empty() && view.layout == WindowLayout::Classic) (void)ensure_window_watcher(app, host, label, folder);
}

std::string focused_window_label(shell::App& app) {
  const auto labels = app.window_labels();
  for (const auto& label : labels) {
    auto focused = app.backend().is_focused(label);
    if (focused.ok() && *focused) return label;
  }
  if (app.has_window("main")) return "main";
  if (!labels.empty()) return labels.front();
  return "main";
}

}  // namespace quorvex::lanes
