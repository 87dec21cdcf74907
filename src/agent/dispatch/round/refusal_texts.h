#pragma once
// The texts with which the dispatcher and its arms refuse a call before running it.

namespace quorvex::dispatch {

inline constexpr const char* kChatLaneHostNotRegistered = "Chat lane host is not registered.";
inline constexpr const char* kUnknownDesktopTool = "Unknown desktop tool: ";

}  // namespace quorvex::dispatch
