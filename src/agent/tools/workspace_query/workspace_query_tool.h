#pragma once
// The family of `workspace_query`: workspace files ranked for keywords; queries in a row run as one batch.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& workspace_query_tool_family();

}  // namespace quorvex::tools
