#pragma once
// The receipt lines of one tool result, chosen by its "wireKind" and outcome: the files a mutation created
// or edited (with their checks and toolchains), the files an inspection read, the paths a query named, the
// queries researched, the overview observed, the browser action taken, a repeat warning, or a mark that
// renders nothing. The lines of the ask, MCP, snippet, whiteboard, terminal and terminal-control tools are
// those the code of those tools words.

#include <cstdint>
#include <vector>

#include "support/json.h"
#include "agent/receipts/receipt_line.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools::wire {

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& result);

// A Created line with the distinct non-empty paths of the "create" entries and an Edited line with those of
// the other entries (a path listed once, under the kind of its first change), each only when not empty,
// Created first.
std::vector<ReceiptLine> change_receipt_lines(const Json& completed_changes);

// One ReadIntoCurrentVersions line with the sorted distinct normalised paths of the complete seats; one
// NothingToReport line when there are none.
std::vector<ReceiptLine> inspect_receipt_lines(const Json& result);

// "executedCount" when a non-negative integer (its low 32 bits), else 0.
std::uint32_t read_executed_count(const Json& result);

}  // namespace quorvex::tools::wire
