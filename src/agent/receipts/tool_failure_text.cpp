#include "agent/receipts/tool_failure_text.h"

#include <string_view>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_unit.h"
#include "agent/tools/agent_tool_list.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::string_view kToolFailedHeading = "Tool failed.";

}  // namespace

FailedResultTexts read_failed_result_texts(const ToolResult& result) {
  const ResultOutcome outcome = result_outcome(result);
  return FailedResultTexts{outcome.error, outcome.content, outcome.receipt_text, outcome.snake_receipt_text};
}

std::string build_tool_failure_result(const ToolResult& tool_result) {
  const FailedResultTexts texts = read_failed_result_texts(tool_result);
  const std::string kind = trimmed(tool_result.wire_kind);
  if (kind == "terminal") return terminal_receipt_text_or_error(texts);
  const std::string& detail = texts.error.empty() ? texts.content : texts.error;
  const ToolFamily* family = find_tool_family_of_wire_kind(kind);
  if (family && family->failure_text) return family->failure_text(detail);
  std::string label(family && !family->failure_heading.empty() ? family->failure_heading : kToolFailedHeading);
  return detail.empty() ? label : label + "\n" + detail;
}

std::string terminal_receipt_text_or_error(const FailedResultTexts& texts) {
  if (!texts.receipt_text.empty()) return texts.receipt_text;
  if (!texts.snake_receipt_text.empty()) return texts.snake_receipt_text;
  if (!texts.error.empty()) return "Terminal failed: " + texts.error;
  return "Terminal command failed.";
}

}  // namespace quorvex::tools::wire
