#pragma once
// The folders a window's chats are bound to: the main and attached folders of
// its desk chat, its seated side chats and its split-view columns.

#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_state.h"

namespace quorvex::lanes {

// Without repeats, in the order the chats and their folders come.
std::vector<std::string> window_bound_folders(ChatLaneState& lanes, std::string_view label);

}  // namespace quorvex::lanes
