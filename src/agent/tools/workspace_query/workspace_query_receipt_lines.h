#pragma once
// The receipt line of a workspace query result: the paths it named.

#include <string>
#include <vector>

#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The trimmed non-empty texts of the result's `paths`, in order: those of its answer's WorkspaceQueryResult
// (the lookup's, or the one it was read in with), else of its members read as one
// (read_workspace_query_result).
std::vector<std::string> query_receipt_paths(const ToolResult& result);

// The receipt lines of a query result: its QueryPaths line, or NothingToReport when it failed.
std::vector<RoundSummaryItem> workspace_query_receipt_lines(const ToolResult& result, bool failed);

}  // namespace quorvex::tools
