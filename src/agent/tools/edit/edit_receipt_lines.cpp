#include "agent/tools/edit/edit_receipt_lines.h"

#include <algorithm>
#include <string>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/edit/edit_answer_read_in.h"
#include "agent/tools/edit/edit_answer_records.h"
#include "agent/tools/edit/edit_result.h"
#include "records/loose_readers.h"

namespace quorvex::tools {

EditReceiptResult receipt_result_of(const ToolResult& result) {
  const edit::EditAnswerOf answer(result);
  return EditReceiptResult{edit::file_edit_records(*answer), stored_file_checks(answer->file_checks),
                           stored_toolchains(answer->toolchains)};
}

const records::RecordDescription<EditReceiptResult>& describe(records::Tag<EditReceiptResult>) {
  using R = EditReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("EditReceiptResult")
          .field("completedChanges", &R::completed_changes, Presence::kDefaulted, wire::read_file_edit_records)
          .field("architectureFileChecks", &R::file_checks, Presence::kDefaulted,
                 records::read_records_of_list<StoredFileCheck>)
          .field("architectureToolchains", &R::toolchains, Presence::kDefaulted,
                 records::read_records_of_list<StoredToolchain>);
  return description;
}

std::vector<RoundSummaryItem> change_receipt_lines(const std::vector<wire::FileEditRecord>& completed_changes) {
  std::vector<std::string> created;
  std::vector<std::string> edited;
  for (const wire::FileEditRecord& record : completed_changes) {
    // A path is listed once, under the kind of its first change.
    if (record.path.empty()) continue;
    if (std::find(created.begin(), created.end(), record.path) != created.end()) continue;
    if (std::find(edited.begin(), edited.end(), record.path) != edited.end()) continue;
    (record.kind == "create" ? created : edited).push_back(record.path);
  }
  std::vector<RoundSummaryItem> lines;
  if (!created.empty()) lines.emplace_back(summary::Created{std::move(created)});
  if (!edited.empty()) lines.emplace_back(summary::Edited{std::move(edited)});
  return lines;
}

std::vector<RoundSummaryItem> edit_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  EditReceiptResult edit = receipt_result_of(result);
  std::vector<RoundSummaryItem> lines = change_receipt_lines(edit.completed_changes);
  std::vector<FileCheckRecord> checks = file_check_records(edit.file_checks);
  if (!checks.empty()) lines.emplace_back(summary::ArchitectureFileChecks{std::move(checks)});
  std::vector<terminal::ToolchainRecord> toolchains = toolchain_records(edit.toolchains);
  if (!toolchains.empty()) lines.emplace_back(summary::ArchitectureToolchains{std::move(toolchains)});
  return lines;
}

bool edit_result_failed(const ToolResult& result) { return edit::EditAnswerOf(result)->completed_changes.empty(); }

}  // namespace quorvex::tools
