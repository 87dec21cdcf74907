#pragma once
// The family of `research_web`: lookups searched, their top pages read and one brief written.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& web_research_tool_family();

}  // namespace quorvex::tools
