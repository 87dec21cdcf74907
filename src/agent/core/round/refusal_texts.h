#pragma once
// The texts with which the dispatcher and the tool arms refuse a call before running it.

namespace quorvex::tools {

inline constexpr const char* kChatLaneHostNotRegistered = "Chat lane host is not registered.";
inline constexpr const char* kUnknownDesktopTool = "Unknown desktop tool: ";
inline constexpr const char* kToolNotOffered = "Tool not offered in this request: ";
inline constexpr const char* kNoWorkingTabYet =
    " There is no working browser tab: open a page with browser_inspect_page first.";

}  // namespace quorvex::tools
