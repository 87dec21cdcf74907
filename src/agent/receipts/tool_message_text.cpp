#include "agent/receipts/tool_message_text.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/read_in_answer.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_unit.h"
#include "agent/receipts/receipt_status.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/receipts/tool_failure_text.h"

namespace quorvex::tools {

namespace {

// The text of a redirected or repeated call: its content, else its error, else the repeat message.
std::string redirect_text(const ResultOutcome& members) {
  if (!members.content.empty()) return members.content;
  if (!members.error.empty()) return members.error;
  return repeated_call_message(members.executed_count, members.last_command);
}

}  // namespace

std::string render_tool_message_text(const ToolResult& tool_result, const std::vector<std::string>& seated_paths,
                                     bool inline_bodies) {
  ResultOutcome members = result_outcome(tool_result);
  const std::string kind = trimmed(tool_result.wire_kind);
  if (members.code == kDuplicateToolCallRedirect || kind == "repeated_request") return redirect_text(members);

  const bool failed = wire::tool_receipt_status(tool_result);
  // A family that words its own message.
  const ToolFamily* family = find_tool_family_of_wire_kind(kind);
  if (family && family->message_text) {
    const ToolMessageContext context{.failed = failed, .seated_paths = seated_paths, .inline_bodies = inline_bodies};
    if (std::optional<std::string> text = family->message_text(tool_result, context)) return std::move(*text);
  }
  if (inline_bodies && kind == "terminal" && failed) {
    return wire::terminal_receipt_text_or_error(wire::read_failed_result_texts(tool_result));
  }
  if (failed) return wire::build_tool_failure_result(tool_result);

  if (family && family->message_carries_content) {
    return std::move(members.content.empty() ? members.display_result : members.content);
  }
  return {};
}

}  // namespace quorvex::tools
