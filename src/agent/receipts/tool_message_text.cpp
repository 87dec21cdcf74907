#include "agent/receipts/tool_message_text.h"

#include <cstdint>
#include <optional>

#include "support/text.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/tools/ask/ask_user_results.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/edit/file_edit_wire.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/receipt_wire_arguments.h"
#include "agent/tools/edit/tool_result_texts.h"

namespace quorvex::tools {

namespace {


std::uint64_t executed_count_of(const Json& result) {
  if (!result.is_object()) return 0;
  auto found = result.find("executedCount");
  if (found == result.end()) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
  return 0;
}

std::string redirect_text(const Json& result) {
  if (std::string content = string_member(result, "content"); !content.empty()) return content;
  if (std::string error = string_member(result, "error"); !error.empty()) return error;
  return repeated_call_message(executed_count_of(result), string_member(result, "lastCommand"));
}

bool is_content_kind(std::string_view kind) {
  for (std::string_view content_kind :
       {"mcp", "query", "snippet", "browser", "research", "rerireda", "whiteboard", "workspace_research"}) {
    if (kind == content_kind) return true;
  }
  return false;
}

// The text when the result may give none: the text when it is there and not blank (as it is), else "".
std::string unless_blank(std::optional<std::string> text) {
  return text && !is_blank(*text) ? std::move(*text) : std::string();
}

}  // namespace

std::string render_tool_message_text(const ToolResult& tool_result, const std::vector<std::string>& seated_paths,
                                     bool inline_bodies) {
  const Json& result = tool_result.body;
  const std::string kind = trimmed(tool_result.wire_kind);
  if (string_member(result, "code") == kDuplicateToolCallRedirect || kind == "repeated_request") {
    return redirect_text(result);
  }

  const bool failed = wire::tool_receipt_status(tool_result);
  if (inline_bodies) {
    if (kind == "inspect") return inline_inspect_text(read_tool_input_or_empty<ChangeSummaryFacts>(result), wire::collect_deposit_blocks(result));
    if (kind == "mutation") {
      const std::string bodies = wire::collect_deposit_blocks(result).value_or(std::string());
      std::string notes = render_edit_extras(result);
      if (!is_blank(bodies)) return edit_result_header(bodies, edit_change_kind(result), notes);
      if (!notes.empty()) return notes;
      return wire::mint_file_edit_wire(result, {}).value_or(std::string());
    }
    if (kind == "terminal" && failed) return wire::terminal_receipt_text_or_error(result);
  }

  if (failed) {
    if (kind == "inspect") {
      std::string seats = unless_blank(current_versions_inspect_text(read_tool_input_or_empty<ChangeSummaryFacts>(result)));
      if (!seats.empty()) return seats;
    }
    return wire::build_tool_failure_result(tool_result);
  }

  if (kind == "ask") return unless_blank(ask_answers_text(result));
  if (kind == "inspect") return unless_blank(current_versions_inspect_text(read_tool_input_or_empty<ChangeSummaryFacts>(result)));
  if (kind == "mutation") return unless_blank(wire::mint_file_edit_wire(result, seated_paths));
  if (kind == "terminal") return unless_blank(terminal_seat_receipt_text(result, seated_paths));
  if (kind == "terminal_control") return unless_blank(terminal_control_receipt_text(result));
  if (is_content_kind(kind)) {
    if (std::string content = string_member(result, "content"); !content.empty()) return content;
    return string_member(result, "displayResult");
  }
  return {};
}

}  // namespace quorvex::tools
