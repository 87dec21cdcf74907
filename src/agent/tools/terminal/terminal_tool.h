#pragma once
// The two families of the terminal: `terminal_run` runs a command in the chat's folder; `terminal_send` and
// `terminal_stop` reach a live session.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& terminal_run_tool_family();
const ToolFamily& terminal_control_tool_family();

}  // namespace quorvex::tools
