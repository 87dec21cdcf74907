#include "agent/receipts/tool_result_labels.h"

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/file_edits/changes/file_edit_record.h"
#include "agent/tools/edit/edit_answer_read_in.h"
#include "agent/tools/edit/edit_answer_records.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::size_t kRejectedDetailChars = 90;

// The changes of a file edit's result that name files, of its typed answer (edit::EditAnswerOf).
std::vector<FileEditRecord> changes_of(const ToolResult& result) {
  return edit::file_edit_records(*edit::EditAnswerOf(result));
}

}  // namespace

std::string rejected_tool_label(std::string_view name, std::string_view detail) {
  const std::string_view tool = trim_white_space(name);
  const std::string_view why = trim_white_space(detail);
  if (!tool.empty() && !why.empty()) {
    return "\u2713 Rejected " + std::string(tool) + ": " + truncate_chars(why, kRejectedDetailChars);
  }
  if (!tool.empty()) return "\u2713 Rejected " + std::string(tool);
  if (!why.empty()) return "\u2713 Rejected: " + std::string(why);
  return "\u2713 Rejected tool";
}

bool results_mutated_files(std::span<const ToolResult> results, const std::vector<std::string>& kinds) {
  for (const ToolResult& result : results) {
    if (!result.body.is_object() || trimmed(result.wire_kind) != "mutation" || result.has_error()) continue;
    for (const FileEditRecord& record : changes_of(result)) {
      for (const std::string& kind : kinds) {
        if (record.kind == kind) return true;
      }
    }
  }
  return false;
}

}  // namespace quorvex::tools::wire
