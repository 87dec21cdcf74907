#pragma once
// Checks over tool results and filters over the JSON of conversation history that several callers share:
// whether a tool result tells of a refused or failed run, whether a round holds a terminal run that did not
// fail, the paths of a query result, and two in-place filters over lists of JSON values.

#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// True when, in this order, the result's members say: `rejected` is true; the reason (`terminalReason`,
// else `reason`) is "run_app_build_failed"; the build status (`runAppBuildStatus`, else
// `run_app_build_status`) is "failed"; `terminalStatus` is "failed"; the exit code (`exitCode` when present,
// whatever its value, else `exit_code`) is a non-zero integer within the signed 64-bit range. Texts are
// trimmed and compared case-sensitively.
bool tool_result_rejected(const ToolResult& result);

// True when a round's results hold a result of trimmed wire kind "terminal" that is not rejected.
bool results_have_live_terminal(std::span<const ToolResult> results);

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
