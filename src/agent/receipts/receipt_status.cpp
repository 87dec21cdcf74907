#include "agent/receipts/receipt_status.h"

#include <array>
#include <optional>
#include <string_view>

#include "support/text.h"
#include "support/text_clip.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_unit.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/receipts/tool_result_checks.h"
#include "agent/receipts/tool_result_labels.h"

namespace quorvex::tools::wire {

bool tool_receipt_status(const ToolResult& tool_result) {
  const ResultOutcome members = result_outcome(tool_result);
  if (members.code == "duplicate_tool_call_redirect") return false;
  const std::string kind = trimmed(tool_result.wire_kind);
  if (kind == "reject") return true;
  if (kind == "repeated_request") return false;
  if (!members.error.empty()) return true;
  const ToolFamily* family = find_tool_family_of_wire_kind(kind);
  return family && family->failed_without_error && family->failed_without_error(tool_result);
}

}  // namespace quorvex::tools::wire
