#pragma once
// Checks over tool results that several callers share: whether a round answered a query.

#include <span>

#include "agent/core/tool_result.h"

namespace quorvex::tools {

// True when a round's results hold a query result (trimmed wire kind "query") with a blank or no error.
bool has_answered_query(std::span<const ToolResult> results);

}  // namespace quorvex::tools
