#pragma once
// The family of `glimmerod_analyze`: the analysis service's overview of the chat's folder.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& analysis_tool_family();

}  // namespace quorvex::tools
