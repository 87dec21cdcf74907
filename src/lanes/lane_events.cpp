#include "lanes/lane_events.h"

#include "brain/workspace_meta_writes.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::lanes {
void emit_desk_chat_changed(ChatLaneHost& host, brain::HistoryStores& stores, const std::string& label,
                            const std::string& chat_id, const std::string& folder) {
  const std::string chat = trimmed(chat_id);
  const std::string root = trimmed(folder);
  if (!chat.empty() && !root.empty()) {
    if (auto path = paths::workspace_history_db_path_for_root(host.paths(), root); path.ok()) {
      if (auto store = stores.open(*path); store.ok()) (void)brain::record_desk_chat_thread(**store, chat);
    }
  }
  host.emit(kDeskChangedEvent, Json{{"deskChatId", chat_id}, {"folder", folder}});
  emit_window_view_changed(host, label);
}

const records::RecordDescription<WindowViewChange>& describe(records::Tag<WindowViewChange>) {
  using R = WindowViewChange;
  static const auto description = records::RecordDescription<R>("WindowViewChange")
                                      .required("layout", &R::layout)
                                      .offered_enum({"classic", "columns"})
                                      .required("columns", &R::columns)
                                      .optional("deskChatId", &R::desk_chat_id)
                                      .required("seatedSide", &R::seated_side);
  return description;
}

const records::RecordDescription<DeskChatChange>& describe(records::Tag<DeskChatChange>) {
  using R = DeskChatChange;
  static const auto description = records::RecordDescription<R>("DeskChatChange")
                                      .required("deskChatId", &R::desk_chat_id)
                                      .required("folder", &R::folder);
  return description;
}

const records::RecordDescription<OpenLanesChange>& describe(records::Tag<OpenLanesChange>) {
  using R = OpenLanesChange;
  static const auto description = records::RecordDescription<R>("OpenLanesChange")
                                      .required("windowLabel", &R::window_label)
                                      .required("chatId", &R::chat_id)
                                      .required("seated", &R::seated)
                                      .required("seatedSide", &R::seated_side);
  return description;
}

const records::RecordDescription<BindingChange>& describe(records::Tag<BindingChange>) {
  using R = BindingChange;
  static const auto description = records::RecordDescription<R>("BindingChange")
                                      .required("chatId", &R::chat_id)
                                      .required("folder", &R::folder);
  return description;
}

void emit_window_view_changed(ChatLaneHost& host, const std::string& label) {
  const WindowLaneView view = window_view_for(host.lanes(), label);
  host.emit(kWindowViewChangedEvent, Json{{"layout", layout_text(view.layout)},
                                          {"columns", view.columns},
                                          {"deskChatId", view.desk ? Json(*view.desk) : Json(nullptr)},
                                          {"seatedSide", view.seated_side}});
}

void emit_open_lanes_changed(ChatLaneHost& host, const std::string& label, const std::string& chat_id,
                             bool seated) {
  emit_open_lanes_changed(host, label, chat_id, seated, seated_side_json_for_window(host.lanes(), label));
}

void emit_open_lanes_changed(ChatLaneHost& host, const std::string& label, const std::string& chat_id,
                             bool seated, Json seated_side) {
  // Members set one by one so the list is moved in, not copied (the object keeps its keys in byte order).
  Json payload = Json::object();
  payload["chatId"] = chat_id;
  payload["seated"] = seated;
  payload["seatedSide"] = std::move(seated_side);
  payload["windowLabel"] = label;
  host.emit(kOpenLanesChangedEvent, payload);
}

void emit_binding_changed(ChatLaneHost& host, const std::string& chat_id, const std::string& folder) {
  host.emit(kBindingChangedEvent, Json{{"chatId", chat_id}, {"folder", folder}});
}

Status ensure_window_watcher(ChatLaneHost& host, const std::string& label, const std::string& folder) {
  auto starter = host.window_watcher_starter();
  if (!starter) return {};
  return starter(label, folder);
}

Result<std::string> announce_window_desk(ChatLaneHost& host, brain::HistoryStores& stores, const std::string& label) {
  // The desk and the layout alone: the whole view would copy every chat's binding.
  const std::string desk = desk_chat_for_window(host.lanes(), label).value_or(std::string());
  std::string folder;
  if (!desk.empty()) {
    if (auto binding = binding_for_chat(host.lanes(), desk)) folder = binding->main.folder;
  }
  emit_desk_chat_changed(host, stores, label, desk, folder);
  Json seated_side = seated_side_json_for_window(host.lanes(), label);
  Result<std::string> text = to_json_text(seated_side);
  emit_open_lanes_changed(host, label, desk, !desk.empty(), std::move(seated_side));
  if (!folder.empty() && window_layout(host.lanes(), label) == WindowLayout::Classic)
    (void)ensure_window_watcher(host, label, folder);
  return text;
}

std::string focused_window_label(const ports::WindowDirectory& windows) {
  if (auto focused = windows.focused_window()) return *focused;
  const auto labels = windows.window_labels();
  if (windows.has_window("main")) return "main";
  if (!labels.empty()) return labels.front();
  return "main";
}

}  // namespace quorvex::lanes
