#include "agent/receipts/receipt_summary.h"

#include <cstdint>
#include <string>

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/receipts/receipt_status.h"
#include "agent/tools/agent_tool_list.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

// What of a result the choice of its lines reads before its kind's own members.
struct ResultHead {
  std::string code;                // trimmed
  bool architecture_settled = false;
  std::string receipt_text;        // "receiptText", trimmed
  std::uint64_t executed_count = 0;  // "executedCount"
};

const records::RecordDescription<ResultHead>& describe(records::Tag<ResultHead>) {
  using R = ResultHead;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ResultHead")
          .field("code", &R::code, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("architectureSettled", &R::architecture_settled, Presence::kDefaulted, read_flag_or_false)
          .field("receiptText", &R::receipt_text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("executedCount", &R::executed_count, Presence::kDefaulted, records::read_count_or_zero);
  return description;
}

// The repeat warning of a redirected call: its count as its low 32 bits.
receipt::RepeatWarning repeat_warning(const ResultHead& head) {
  return {static_cast<std::uint32_t>(head.executed_count)};
}

}  // namespace

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& tool_result) {
  const Json& result = tool_result.body;
  const ResultHead head = read_tool_input_or_empty<ResultHead>(result);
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
