#pragma once
// Arranging a window's chats: its desk chat, seated side chats, layout
// (classic or split view) and up to three columns. Ids and labels are trimmed
// first. Composite operations take one lock at a time and do not roll back.
// Changes to side chats, layout and columns rewrite the bindings file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "support/result.h"

namespace quorvex::lanes {

struct PromotedChat {
  std::string chat_id;
  std::string folder;  // the main folder
  lanes::ChatBinding binding;
};

// Single-map steps; texts already trimmed.
Status set_desk_entry(lanes::ChatLaneState& lanes, const std::string& label, const std::string& chat_id);
Status set_window_layout_entry(lanes::ChatLaneState& lanes, const std::string& label, bool split);
Status set_window_columns(lanes::ChatLaneState& lanes, const std::string& label,
                          const std::vector<std::string>& chat_ids);

// Sets (or with none clears) the desk chat; in split view a given chat is
// rotated into the focused column instead. Gives the chat id that was set.
Result<std::optional<std::string>> set_desk_chat(lanes::ChatLaneState& lanes, std::string_view label,
                                                 const std::optional<std::string>& chat_id);
Status focus_window_column(lanes::ChatLaneState& lanes, std::string_view label, std::string_view chat_id);
Result<std::vector<std::string>> add_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                   std::string_view chat_id);
// Adds a new column beside the others without moving the focus: the focused column, and so the
// window's desk chat, stays; a first column takes the focus. An existing column is left as it is.
Result<std::vector<std::string>> append_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                      std::string_view chat_id);
Result<std::vector<std::string>> rotate_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                      std::string_view chat_id);
// Takes the chat out of the columns; fewer than two left ends split view. Does not persist.
Status remove_window_column(lanes::ChatLaneState& lanes, const std::string& label, const std::string& chat_id);
Result<std::vector<std::string>> unseat_window_column(lanes::ChatLaneState& lanes, std::string_view label,
                                                      std::string_view chat_id);
Status seat_side_chat(lanes::ChatLaneState& lanes, std::string_view label, std::string_view chat_id);
Status unseat_side_chat(lanes::ChatLaneState& lanes, std::string_view label, std::string_view chat_id);
Result<lanes::WindowLayout> set_window_split(lanes::ChatLaneState& lanes, std::string_view label, bool split);
Result<PromotedChat> promote_chat_to_desk(lanes::ChatLaneState& lanes, std::string_view label,
                                          std::string_view chat_id);

}  // namespace quorvex::lanes
