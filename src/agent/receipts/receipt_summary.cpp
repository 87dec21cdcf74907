#include "agent/receipts/receipt_summary.h"

#include <cstdint>
#include <string>

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/result_outcome.h"
#include "agent/receipts/receipt_status.h"
#include "agent/tools/agent_tool_list.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

// The repeat warning of a redirected call: its count as its low 32 bits.
receipt::RepeatWarning repeat_warning(const ResultOutcome& head) {
  return {static_cast<std::uint32_t>(head.executed_count)};
}

}  // namespace

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& tool_result) {
  const ResultOutcome head = result_outcome(tool_result);
  if (head.code == "duplicate_tool_call_redirect") return {repeat_warning(head)};
  if (head.architecture_settled && head.receipt_text.empty()) return {receipt::NothingToReport{}};
  const std::string kind = trimmed(tool_result.wire_kind);
  const bool failed = tool_receipt_status(tool_result);
  // A family that words its own receipt.
  if (const ToolFamily* family = find_tool_family_of_wire_kind(kind); family && family->receipt_lines) {
    return family->receipt_lines(tool_result, failed);
  }
  if (failed) return {receipt::NothingToReport{}};
  if (kind == "repeated_request") return {repeat_warning(head)};
  return {};
}

}  // namespace quorvex::tools::wire
