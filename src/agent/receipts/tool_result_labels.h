#pragma once
// Small labels the turn's tool-result handling shares: the label of a call that came back without a usable
// result, and whether tool results record a successful file mutation of given kinds.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

// "✓ Rejected <name>: <detail cut to 90 characters>", "✓ Rejected <name>", "✓ Rejected: <detail>" or
// "✓ Rejected tool", by which of the trimmed texts are non-empty.
std::string rejected_tool_label(std::string_view name, std::string_view detail);

// True when some error-free "mutation" result has a completed change whose kind is one of `kinds` (exact).
bool results_mutated_files(std::span<const ToolResult> results, const std::vector<std::string>& kinds);

}  // namespace quorvex::tools::wire
