#pragma once
// Small labels the turn's tool-result handling shares: the label of a call that came back without a usable
// result, and whether a tool receipt records a successful file mutation of given kinds.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools::wire {

// "✓ Rejected <name>: <detail cut to 90 characters>", "✓ Rejected <name>", "✓ Rejected: <detail>" or
// "✓ Rejected tool", by which of the trimmed texts are non-empty.
std::string rejected_tool_label(std::string_view name, std::string_view detail);

// True when some error-free "mutation" entry of the receipt's "results" has a completed change whose kind
// is one of `kinds` (exact).
bool receipt_mutated_paths(const Json& receipt, const std::vector<std::string>& kinds);

}  // namespace quorvex::tools::wire
