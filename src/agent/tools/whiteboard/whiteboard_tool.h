#pragma once
// The family of `user_explain_with_whiteboard`: scenes drawn beside the chat.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& whiteboard_tool_family();

}  // namespace quorvex::tools
