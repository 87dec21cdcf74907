#include "agent/tools/edit/edit_receipt_lines.h"

#include <algorithm>
#include <string>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/edit/edit_answer_records.h"
#include "agent/tools/edit/edit_result.h"
#include "records/loose_readers.h"

namespace quorvex::tools {
namespace {

// Whether a file edit changed anything: "completedChanges" is a list with an item.
struct EditOutcome {
  bool has_changes = false;
};

const records::RecordDescription<EditOutcome>& describe(records::Tag<EditOutcome>) {
  static const auto description = records::RecordDescription<EditOutcome>("EditOutcome")
                                      .field("completedChanges", &EditOutcome::has_changes,
                                             records::Presence::kDefaulted, records::read_is_non_empty_list);
  return description;
}

}  // namespace

EditReceiptResult receipt_result_of(const ToolResult& result) {
  if (const edit::EditAnswer* answer = result.answer_as<edit::EditAnswer>()) {
    return EditReceiptResult{edit::file_edit_records(*answer), stored_file_checks(answer->file_checks),
                             stored_toolchains(answer->toolchains)};
  }
  return read_tool_input_or_empty<EditReceiptResult>(result.body);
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

bool edit_result_failed(const ToolResult& result) {
  if (const edit::EditAnswer* answer = result.answer_as<edit::EditAnswer>()) return answer->completed_changes.empty();
  return !records::read_loose_record<EditOutcome>(result.body).has_changes;
}

}  // namespace quorvex::tools
