#pragma once
// The family of `workspace_read_files`: exact paths read and seated on the result.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& read_files_tool_family();

}  // namespace quorvex::tools
