#pragma once
// Checks over tool results that several callers share: whether a round answered a query and the paths of
// a query result; the checks of failed runs (agent/tools/shared/result_checks) come with them.

#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/shared/result_checks/result_checks.h"

namespace quorvex::tools {

// True when a round's results hold a query result (trimmed wire kind "query") with a blank or no error.
bool has_answered_query(std::span<const ToolResult> results);

// The trimmed non-empty texts of the result's `paths`, in order.
std::vector<std::string> query_receipt_paths(const ToolResult& result);

}  // namespace quorvex::tools
