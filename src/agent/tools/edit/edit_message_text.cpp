#include "agent/tools/edit/edit_message_text.h"

#include "agent/current_versions/result_deposit_blocks.h"
#include "agent/tools/edit/edit_answer_read_in.h"
#include "agent/tools/edit/edit_answer_records.h"
#include "agent/tools/edit/file_edit_wire.h"
#include "agent/tools/edit/edit_result_texts.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

// What the texts read of the result, of the edit's typed answer (edit::EditAnswerOf).
EditResultTexts texts_of(const ToolResult& result) { return edit::edit_result_texts(*edit::EditAnswerOf(result)); }

}  // namespace

std::optional<std::string> edit_message_text(const ToolResult& tool_result, const ToolMessageContext& context) {
  if (context.inline_bodies) {
    const std::string bodies = wire::collect_result_deposit_blocks(tool_result).value_or(std::string());
    const EditResultTexts edit = texts_of(tool_result);
    std::string notes = render_edit_extras(edit);
    if (!is_blank(bodies)) return edit_result_header(bodies, edit_change_kind(edit), notes);
    if (!notes.empty()) return notes;
    return wire::mint_file_edit_wire(tool_result, {}).value_or(std::string());
  }
  if (context.failed) return std::nullopt;
  return message_text_unless_blank(wire::mint_file_edit_wire(tool_result, context.seated_paths));
}

std::string edit_failure_text(const std::string& detail) {
  return detail.empty() ? "Mutation rejected: no write-proven completedChanges." : detail;
}

}  // namespace quorvex::tools
