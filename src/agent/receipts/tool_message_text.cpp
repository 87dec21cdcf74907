#include "agent/receipts/tool_message_text.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/tools/ask/ask_user_results.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/edit/file_edit_wire.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/tool_failure_text.h"
#include "agent/tools/edit/tool_result_texts.h"

namespace quorvex::tools {

namespace {

// What the choice of a message text reads of a result's members: each text trimmed (empty when missing or
// of another JSON type).
struct MessageResultMembers {
  std::string code;
  std::string content;
  std::string error;
  std::string last_command;      // "lastCommand"
  std::string display_result;    // "displayResult"
  std::uint64_t executed_count = 0;  // "executedCount"
};

const records::RecordDescription<MessageResultMembers>& describe(records::Tag<MessageResultMembers>) {
  using R = MessageResultMembers;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("MessageResultMembers")
          .field("code", &R::code, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("error", &R::error, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("lastCommand", &R::last_command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("executedCount", &R::executed_count, Presence::kDefaulted, records::read_count_or_zero);
  return description;
}

std::string redirect_text(const MessageResultMembers& members) {
  if (!members.content.empty()) return members.content;
  if (!members.error.empty()) return members.error;
  return repeated_call_message(members.executed_count, members.last_command);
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
  auto members = records::read_loose_record<MessageResultMembers>(result);
  const std::string kind = trimmed(tool_result.wire_kind);
  if (members.code == kDuplicateToolCallRedirect || kind == "repeated_request") return redirect_text(members);

  const bool failed = wire::tool_receipt_status(tool_result);
  if (inline_bodies) {
    if (kind == "inspect") {
      return inline_inspect_text(read_tool_input_or_empty<ChangeSummaryFacts>(result), wire::collect_deposit_blocks(result));
    }
    if (kind == "mutation") {
      const std::string bodies = wire::collect_deposit_blocks(result).value_or(std::string());
      const auto edit = records::read_loose_record<EditResultTexts>(result);
      std::string notes = render_edit_extras(edit);
      if (!is_blank(bodies)) return edit_result_header(bodies, edit_change_kind(edit), notes);
      if (!notes.empty()) return notes;
      return wire::mint_file_edit_wire(result, {}).value_or(std::string());
    }
    if (kind == "terminal" && failed) return wire::terminal_receipt_text_or_error(wire::read_failed_result_texts(tool_result));
  }

  if (failed) {
    if (kind == "inspect") {
      std::string seats = unless_blank(current_versions_inspect_text(read_tool_input_or_empty<ChangeSummaryFacts>(result)));
      if (!seats.empty()) return seats;
    }
    return wire::build_tool_failure_result(tool_result);
  }

  if (kind == "ask") return unless_blank(ask_answers_text(read_tool_input_or_empty<AskResultBody>(result)));
  if (kind == "inspect") return unless_blank(current_versions_inspect_text(read_tool_input_or_empty<ChangeSummaryFacts>(result)));
  if (kind == "mutation") return unless_blank(wire::mint_file_edit_wire(result, seated_paths));
  if (kind == "terminal") return unless_blank(terminal_seat_receipt_text(tool_result, seated_paths));
  if (kind == "terminal_control") return unless_blank(terminal_control_receipt_text(records::read_loose_record<TerminalControlTexts>(result)));
  if (is_content_kind(kind)) {
    return std::move(members.content.empty() ? members.display_result : members.content);
  }
  return {};
}

}  // namespace quorvex::tools
