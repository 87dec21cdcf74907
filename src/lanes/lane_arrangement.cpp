#include "lanes/lane_arrangement.h"

#include <algorithm>

#include "lanes/chat_lane_persist.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_journal.h"
#include "lanes/lane_reads.h"
#include "support/text.h"

namespace quorvex::lanes {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string in_backquotes(const std::string& text) { return "`" + text + "`"; }

}  // namespace

Status set_desk_entry(lanes::ChatLaneState& lanes, const std::string& label, const std::string& chat_id) {
  auto desks = lanes.desks.lock();
  if (!desks.ok()) return Err(desks.error());
  (*desks)->insert_or_assign(label, chat_id);
  return {};
}

Status set_window_layout_entry(lanes::ChatLaneState& lanes, const std::string& label, bool split) {
  {
    auto layouts = lanes.layouts.lock();
    if (!layouts.ok()) return Err(layouts.error());
    if (split) {
      (*layouts)->insert_or_assign(label, WindowLayout::Columns);
    } else {
      (*layouts)->erase(label);
    }
  }
  record_whole_lane_change(lanes);
  return {};
}

Status set_window_columns(lanes::ChatLaneState& lanes, const std::string& label,
                          const std::vector<std::string>& chat_ids) {
  auto list = normalize_column_chats(chat_ids);
  {
    auto columns = lanes.columns.lock();
    if (!columns.ok()) return Err(columns.error());
    if (list.empty()) {
      (*columns)->erase(label);
    } else {
      (*columns)->insert_or_assign(label, std::move(list));
    }
  }
  record_whole_lane_change(lanes);
  return {};
}

Result<std::optional<std::string>> set_desk_chat(lanes::ChatLaneState& lanes, std::string_view label,
                                                 const std::optional<std::string>& chat_id) {
  const std::string window = trimmed(label);
  if (window.empty()) return Err("Desk set requires a window label.");
  std::optional<std::string> chat;
  if (chat_id) {
    auto id = require_chat_id(*chat_id);
    if (!id.ok()) return Err(id.error());
    chat = std::move(id).value();
    if (window_layout(lanes, window) == WindowLayout::Columns) {
      auto rotated = rotate_window_column(lanes, window, *chat);
      if (!rotated.ok()) return Err(rotated.error());
      return chat;
    }
  }
  auto desks = lanes.desks.lock();
  if (!desks.ok()) return Err(desks.error());
  if (chat) {
    (*desks)->insert_or_assign(window, *chat);
  } else {
    (*desks)->erase(window);
  }
  return chat;
}

Status focus_window_column(lanes::ChatLaneState& lanes, std::string_view label, std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  const std::string window = trimmed(label);
  if (contains(window_columns(lanes, window), *id)) return set_desk_entry(lanes, window, *id);
  return Err("Focus requires a column chat; " + in_backquotes(*id) + " is not seated.");
}

Result<std::vector<std::string>> add_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                   std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  const std::string window = trimmed(label);
  if (window.empty()) return Err("Window label is required to add a column.");
  if (window_layout(lanes, window) == WindowLayout::Classic) return Err("Add column requires split view.");
  auto list = window_columns(lanes, window);
  if (contains(list, *id)) {
    if (auto focused = set_desk_entry(lanes, window, *id); !focused.ok()) return Err(focused.error());
    return list;
  }
  if (list.size() >= kMaxColumns) return Err("Split view holds at most three chats.");
  list.push_back(*id);
  if (auto stored = set_window_columns(lanes, window, list); !stored.ok()) return Err(stored.error());
  (void)seat_side_chat(lanes, window, *id);
  if (auto focused = set_desk_entry(lanes, window, *id); !focused.ok()) return Err(focused.error());
  lanes.saves.note_change();
  return list;
}

Result<std::vector<std::string>> append_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                      std::string_view chat_id) {
  const std::string window = trimmed(label);
  const std::optional<std::string> focused = focused_column_chat(lanes, window);
  if (focused && contains(window_columns(lanes, window), trimmed(chat_id))) return window_columns(lanes, window);
  auto added = add_window_column(lanes, window, chat_id);
  if (!added.ok() || !focused) return added;
  if (auto kept = set_desk_entry(lanes, window, *focused); !kept.ok()) return Err(kept.error());
  return added;
}

Result<std::vector<std::string>> rotate_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                      std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  const std::string window = trimmed(label);
  if (window.empty()) return Err("Window label is required to rotate a column.");
  if (window_layout(lanes, window) == WindowLayout::Classic) return Err("Column rotate requires split view.");
  auto list = window_columns(lanes, window);
  if (contains(list, *id)) {
    if (auto focused = set_desk_entry(lanes, window, *id); !focused.ok()) return Err(focused.error());
    return list;
  }
  const auto focused = focused_column_chat(lanes, window);
  if (!focused) return add_window_column(lanes, window, *id);
  const auto place = std::find(list.begin(), list.end(), *focused);
  if (place != list.end()) {
    *place = *id;
  } else if (list.size() >= kMaxColumns) {
    list.front() = *id;
  } else {
    list.push_back(*id);
  }
  if (auto stored = set_window_columns(lanes, window, list); !stored.ok()) return Err(stored.error());
  (void)seat_side_chat(lanes, window, *id);
  if (auto desk = set_desk_entry(lanes, window, *id); !desk.ok()) return Err(desk.error());
  lanes.saves.note_change();
  return list;
}

Status remove_window_column(lanes::ChatLaneState& lanes, const std::string& label, const std::string& chat_id) {
  std::vector<std::string> list;
  {
    auto columns = lanes.columns.lock();
    if (columns.ok()) {
      if (const auto it = (*columns)->find(label); it != (*columns)->end()) list = it->second;
    }
  }
  const auto before = list.size();
  std::erase(list, chat_id);
  if (list.size() == before) return {};
  if (auto stored = set_window_columns(lanes, label, list); !stored.ok()) return stored;
  if (window_layout(lanes, label) == WindowLayout::Columns && window_columns(lanes, label).size() < 2) {
    auto classic = set_window_split(lanes, label, false);
    if (!classic.ok()) return Err(classic.error());
  }
  return {};
}

Result<std::vector<std::string>> unseat_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                      std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  const std::string window = trimmed(label);
  if (window_layout(lanes, window) == WindowLayout::Classic) return std::vector<std::string>{};
  auto list = window_columns(lanes, window);
  if (!contains(list, *id)) return list;
  if (auto removed = remove_window_column(lanes, window, *id); !removed.ok()) return Err(removed.error());
  lanes.saves.note_change();
  return window_columns(lanes, window);
}

Status seat_side_chat(lanes::ChatLaneState& lanes, std::string_view label, std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  const std::string window = trimmed(label);
  if (window.empty()) return Err("Window label is required to seat a side chat.");
  {
    auto seated = lanes.seated_side.lock();
    if (!seated.ok()) return Err(seated.error());
    if ((**seated)[window].insert(*id).second) {
      record_lane_change(lanes, LaneChange{LaneChange::Kind::Seat, window, *id, {}});
    }
  }
  lanes.saves.note_change();
  return {};
}

Status unseat_side_chat(lanes::ChatLaneState& lanes, std::string_view label, std::string_view chat_id) {
  auto id = require_chat_id(chat_id);
  if (!id.ok()) return Err(id.error());
  const std::string window = trimmed(label);
  if (window.empty()) return {};
  {
    auto seated = lanes.seated_side.lock();
    if (!seated.ok()) return Err(seated.error());
    if (const auto it = (*seated)->find(window); it != (*seated)->end()) {
      if (it->second.erase(*id) > 0) {
        record_lane_change(lanes, LaneChange{LaneChange::Kind::Unseat, window, *id, {}});
      }
      if (it->second.empty()) (*seated)->erase(it);
    }
  }
  if (auto removed = remove_window_column(lanes, window, *id); !removed.ok()) return removed;
  lanes.saves.note_change();
  return {};
}

Result<lanes::WindowLayout> set_window_split(lanes::ChatLaneState& lanes, std::string_view label, bool split) {
  const std::string window = trimmed(label);
  if (window.empty()) return Err("Window label is required to set layout.");
  if (!split) {
    const auto focused = focused_column_chat(lanes, window);
    if (auto status = set_window_layout_entry(lanes, window, false); !status.ok()) return Err(status.error());
    if (auto status = set_window_columns(lanes, window, {}); !status.ok()) return Err(status.error());
    if (focused) {
      auto desk = set_desk_chat(lanes, window, *focused);
      if (!desk.ok()) return Err(desk.error());
      (void)unseat_side_chat(lanes, window, *focused);
    }
  } else {
    std::vector<std::string> existing;
    if (auto columns = lanes.columns.lock(); columns.ok()) {
      if (const auto it = (*columns)->find(window); it != (*columns)->end()) existing = it->second;
    }
    if (normalize_column_chats(existing).empty()) {
      std::vector<std::string> list;
      if (auto desk = desk_chat_for_window(lanes, window)) list.push_back(*desk);
      for (auto& side : seated_side_chats_for_window(lanes, window)) {
        if (!contains(list, side)) list.push_back(std::move(side));
      }
      list = normalize_column_chats(list);
      for (const auto& chat : list) (void)seat_side_chat(lanes, window, chat);
      if (auto status = set_window_columns(lanes, window, list); !status.ok()) return Err(status.error());
      if (!list.empty()) {
        if (auto status = set_desk_entry(lanes, window, list.front()); !status.ok()) return Err(status.error());
      }
    }
    if (auto status = set_window_layout_entry(lanes, window, true); !status.ok()) return Err(status.error());
  }
  lanes.saves.note_change();
  return window_layout(lanes, window);
}

Result<PromotedChat> promote_chat_to_desk(lanes::ChatLaneState& lanes, std::string_view label,
                                          std::string_view chat_id) {
  auto binding = binding_for_chat(lanes, chat_id);
  if (!binding) {
    return Err("Cannot promote unbound chat " + in_backquotes(trimmed(chat_id)) + ". Bind the chat to a folder first.");
  }
  if (window_layout(lanes, label) == WindowLayout::Columns) {
    auto rotated = rotate_window_column(lanes, label, binding->chat_id);
    if (!rotated.ok()) return Err(rotated.error());
  } else {
    auto desk = set_desk_chat(lanes, label, binding->chat_id);
    if (!desk.ok()) return Err(desk.error());
    (void)unseat_side_chat(lanes, label, binding->chat_id);
  }
  return PromotedChat{binding->chat_id, binding->main.folder, *binding};
}

}  // namespace quorvex::lanes
