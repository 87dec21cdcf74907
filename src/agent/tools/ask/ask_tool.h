#pragma once
// The family of `user_ask_question`: a multiple-choice question put to the user.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& ask_tool_family();

}  // namespace quorvex::tools
