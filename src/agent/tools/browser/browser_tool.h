#pragma once
// The family of the five agent browser tools: a page opened, then acted on, viewed, navigated or its WebMCP
// tools called.

#include "agent/core/tool_unit.h"

namespace quorvex::tools {

const ToolFamily& browser_tool_family();

}  // namespace quorvex::tools
