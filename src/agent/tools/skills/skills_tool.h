#pragma once
// The family of `skill_use`: a skill loaded into the thread.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& skill_tool_family();

}  // namespace quorvex::tools
