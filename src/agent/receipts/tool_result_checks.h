#pragma once
// Checks over tool results that several callers share: whether a round answered a query; the checks of
// failed runs (agent/tools/shared/result_checks) come with them.

#include <span>

#include "agent/core/tool_result.h"
#include "agent/tools/shared/result_checks/result_checks.h"

namespace quorvex::tools {

// True when a round's results hold a query result (trimmed wire kind "query") with a blank or no error.
bool has_answered_query(std::span<const ToolResult> results);

}  // namespace quorvex::tools
