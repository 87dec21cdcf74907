#pragma once
// The family of the user's snippet library: a snippet stashed, snippets searched.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& snippets_tool_family();

}  // namespace quorvex::tools
