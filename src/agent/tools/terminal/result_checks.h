#pragma once
// Whether a tool result tells of a refused or failed run, and whether a round holds a terminal run
// that did not fail: the checks the terminal tool makes over its results, which the receipts make too.

#include <span>

#include "agent/core/tool_result.h"

namespace quorvex::tools {

// True when, in this order, the result's members say: `rejected` is true; the reason (`terminalReason`,
// else `reason`) is "run_app_build_failed"; the build status (`runAppBuildStatus`, else
// `run_app_build_status`) is "failed"; `terminalStatus` is "failed"; the exit code (`exitCode` when present,
// whatever its value, else `exit_code`) is a non-zero integer within the signed 64-bit range. Texts are
// trimmed and compared case-sensitively.
bool tool_result_rejected(const ToolResult& result);

// True when a round's results hold a result of trimmed wire kind "terminal" that is not rejected.
bool results_have_live_terminal(std::span<const ToolResult> results);

}  // namespace quorvex::tools
