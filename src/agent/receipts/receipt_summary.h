#pragma once
// The receipt lines of one tool result, chosen by its "wireKind" and outcome: a repeat warning, a mark that
// renders nothing for a settled result, or the lines its family words of it (ToolFamily::receipt_lines);
// a kind no family words has none, a rejection and a failed result nothing to report.

#include <vector>

#include "agent/core/tool_result.h"
#include "agent/receipts/receipt_line.h"

namespace quorvex::tools::wire {

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& result);

}  // namespace quorvex::tools::wire
