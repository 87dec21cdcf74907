#include "agent/tools/read_files/read_files_message_text.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/current_versions/result_deposit_blocks.h"
#include "agent/tools/shared/change_summary/change_summary.h"

namespace quorvex::tools {

std::optional<std::string> read_files_message_text(const ToolResult& result, const ToolMessageContext& context) {
  const ChangeSummaryFactsOf facts(result);
  if (context.inline_bodies) return inline_inspect_text(*facts, wire::collect_result_deposit_blocks(result));
  std::string seats = message_text_unless_blank(current_versions_inspect_text(*facts));
  if (context.failed && seats.empty()) return std::nullopt;
  return seats;
}

std::string read_files_failure_text(const std::string& detail) {
  return detail.empty() ? "Inspect failed: no typed seat outcomes." : "Inspect failed.\n" + detail;
}

}  // namespace quorvex::tools
