#pragma once
// The chat-lane events every window hears after a lane change, and the
// re-announcement of a window's desk. A failed emit is dropped.

#include <optional>
#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "ports/windows.h"
#include "records/description.h"

namespace quorvex::lanes {

inline constexpr const char* kDeskChangedEvent = "vantor://chat-lane-desk-changed";
inline constexpr const char* kWindowViewChangedEvent = "vantor://window-view-changed";
inline constexpr const char* kOpenLanesChangedEvent = "vantor://open-lanes-changed";
inline constexpr const char* kBindingChangedEvent = "vantor://chat-lane-binding-changed";

// Records the desk chat in the folder's brain store, one of `stores` (failures ignored), emits
// {"deskChatId","folder"} as given, then the window's view.
void emit_desk_chat_changed(ChatLaneHost& host, brain::HistoryStores& stores, const std::string& label,
                            const std::string& chat_id, const std::string& folder);
// {"layout","columns","deskChatId" (null without desk),"seatedSide"} of the window.
void emit_window_view_changed(ChatLaneHost& host, const std::string& label);

// The payloads of the four events as the emitters above write them, described for the page's types.
struct WindowViewChange {
  std::string layout;  // "classic" or "columns"
  std::vector<std::string> columns;
  std::optional<std::string> desk_chat_id;  // null without a desk
  std::vector<std::string> seated_side;
};
const records::RecordDescription<WindowViewChange>& describe(records::Tag<WindowViewChange>);
struct DeskChatChange {
  std::string desk_chat_id;
  std::string folder;
};
const records::RecordDescription<DeskChatChange>& describe(records::Tag<DeskChatChange>);
struct OpenLanesChange {
  std::string window_label;
  std::string chat_id;
  bool seated = false;
  std::vector<std::string> seated_side;
};
const records::RecordDescription<OpenLanesChange>& describe(records::Tag<OpenLanesChange>);
struct BindingChange {
  std::string chat_id;
  std::string folder;
};
const records::RecordDescription<BindingChange>& describe(records::Tag<BindingChange>);
// {"windowLabel","chatId","seated","seatedSide"}.
void emit_open_lanes_changed(ChatLaneHost& host, const std::string& label, const std::string& chat_id,
                             bool seated);
// The same with the window's seated list already read (`seated_side_json_for_window`).
void emit_open_lanes_changed(ChatLaneHost& host, const std::string& label, const std::string& chat_id,
                             bool seated, Json seated_side);
// {"chatId","folder"}.
void emit_binding_changed(ChatLaneHost& host, const std::string& chat_id, const std::string& folder);
// After a side chat or column left the window: its desk chat and folder
// again, the open lanes, and the watcher on the folder in the classic layout.
// Gives the JSON text of the seated list the open lanes carried, for a command that answers it too.
Result<std::string> announce_window_desk(ChatLaneHost& host, brain::HistoryStores& stores, const std::string& label);

// The watcher step of the desk commands: the host's starter, or success without one.
Status ensure_window_watcher(ChatLaneHost& host, const std::string& label, const std::string& folder);

// The window with the input focus, else "main" when it exists, else any window, else "main".
std::string focused_window_label(const ports::WindowDirectory& windows);

}  // namespace quorvex::lanes
