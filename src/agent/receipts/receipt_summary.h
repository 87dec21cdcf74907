#pragma once
// The receipt lines of one tool result, chosen by its "wireKind" and outcome: the files a mutation created
// or edited (with their checks and toolchains), the files an inspection read, the paths a query named, the
// queries researched, the overview observed, the browser action taken, a repeat warning, or a mark that
// renders nothing. The lines of the ask, MCP, snippet, whiteboard, terminal and terminal-control tools are
// those the code of those tools words.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/receipts/receipt_line.h"
#include "agent/tools/edit/file_checks.h"
#include "agent/tools/shared/file_changes/file_edit_record.h"
#include "agent/tools/edit/toolchain_report.h"
#include "records/description.h"

namespace quorvex::tools::wire {

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& result);

// What the receipt lines of a file edit's result read of it: the changes whose lines name files (its
// "completedChanges" read as records, read_file_edit_records), its file checks and its host toolchains.
struct EditReceiptResult {
  std::vector<FileEditRecord> completed_changes;
  std::vector<StoredFileCheck> file_checks;  // "architectureFileChecks": its objects
  std::vector<StoredToolchain> toolchains;   // "architectureToolchains": its objects
};
const records::RecordDescription<EditReceiptResult>& describe(records::Tag<EditReceiptResult>);

// One seat of a read's result: its trimmed "status" ("" when none) and its "path" when a text.
struct InspectReceiptSeat {
  std::string status;
  std::optional<std::string> path;
};
const records::RecordDescription<InspectReceiptSeat>& describe(records::Tag<InspectReceiptSeat>);

// The seats of a read's result ("inspectSeats"; none when missing or not a list, an item that is not an
// object an empty seat).
struct InspectReceiptResult {
  std::vector<InspectReceiptSeat> seats;
};
const records::RecordDescription<InspectReceiptResult>& describe(records::Tag<InspectReceiptResult>);

// A Created line with the distinct non-empty paths of the "create" records and an Edited line with those of
// the others (a path listed once, under the kind of its first change), each only when not empty, Created
// first.
std::vector<ReceiptLine> change_receipt_lines(const std::vector<FileEditRecord>& completed_changes);

// One ReadIntoCurrentVersions line with the sorted distinct normalised paths of the complete seats; one
// NothingToReport line when there are none.
std::vector<ReceiptLine> inspect_receipt_lines(const InspectReceiptResult& result);

}  // namespace quorvex::tools::wire
