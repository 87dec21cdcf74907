#pragma once
// The receipt lines of a file edit's result: the files it created or edited, with the checks and host
// toolchains of its writes.

#include <vector>

#include "agent/core/round_summary_item.h"
#include "agent/core/tool_result.h"
#include "agent/file_edits/changes/file_edit_record.h"
#include "agent/tools/edit/file_checks.h"
#include "agent/tools/edit/toolchain_report.h"
#include "records/description.h"

namespace quorvex::tools {

// What the receipt lines of a file edit's result read of it: the changes whose lines name files, its file
// checks and its host toolchains. Its description reads them of a result's members as they are written
// ("completedChanges" read as records, read_file_edit_records).
struct EditReceiptResult {
  std::vector<wire::FileEditRecord> completed_changes;
  std::vector<StoredFileCheck> file_checks;  // "architectureFileChecks": its objects
  std::vector<StoredToolchain> toolchains;   // "architectureToolchains": its objects
};
const records::RecordDescription<EditReceiptResult>& describe(records::Tag<EditReceiptResult>);

// What the receipt lines read of a file edit's result: the records of its typed answer
// (edit::EditAnswerOf, edit_answer_records.h).
EditReceiptResult receipt_result_of(const ToolResult& result);

// A Created line with the distinct non-empty paths of the "create" records and an Edited line with those of
// the others (a path listed once, under the kind of its first change), each only when not empty, Created
// first.
std::vector<RoundSummaryItem> change_receipt_lines(const std::vector<wire::FileEditRecord>& completed_changes);

// The receipt lines of a file edit's result: its change lines, then its file checks and its toolchains
// when it has any; NothingToReport when it failed.
std::vector<RoundSummaryItem> edit_receipt_lines(const ToolResult& result, bool failed);

// Whether a file edit's result without an error counts as failed: when its answer (edit::EditAnswerOf)
// completed no change (of a result read in: when its "completedChanges" is not a list with an item).
bool edit_result_failed(const ToolResult& result);

}  // namespace quorvex::tools
