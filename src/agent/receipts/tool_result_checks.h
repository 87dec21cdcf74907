#pragma once
// Checks over tool results and filters over the JSON of conversation history that several callers share:
// whether a round answered a query, the paths of a query result, and two in-place filters over lists of
// JSON values; the checks of failed runs (agent/tools/shared/result_checks) come with them.

#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/shared/result_checks/result_checks.h"
#include "support/json.h"

namespace quorvex::tools {

// True when a round's results hold a query result (trimmed wire kind "query") with a blank or no error.
bool has_answered_query(std::span<const ToolResult> results);

// The trimmed non-empty texts of the result's `paths`, in order.
std::vector<std::string> query_receipt_paths(const ToolResult& result);

// Removes every value whose "/metadata/roduzazedDriven" or "/userMessage/metadata/roduzazedDriven" is the
// boolean true; the rest keep their order.
void drop_orchestrator_driven_entries(std::vector<Json>& entries);

// Keeps exactly the values whose `path` is a text the list holds (both normalised as workspace paths); the
// kept values keep their order.
void retain_entries_on_listed_paths(std::vector<Json>& entries, const std::vector<std::string>& paths);

}  // namespace quorvex::tools
