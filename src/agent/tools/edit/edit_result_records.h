#pragma once
// The records an edit call's result is written as: one change it made, the tool result's body the model's
// wire text and the turn read, and the observation on its receipt that the page's edit card, approval row
// and diff view read (through the records generated from these, tool_result_page_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/file_edits/flight/edit_flight_face.h"
#include "agent/tools/edit/exact_text_edit.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools::edit {

// A change as the tool result and the receipt carry it: its kind ("edit" or "create"), its path, the quoted
// text and what took its place (a create: "" and the whole new text, `complete_file`), the size of the whole
// file as written (twice: `content_bytes` and `bytes_written`), a block id that is always "" and the line,
// before the change, where its old content begins, where known.
struct EditChangeRecord {
  std::string kind;
  std::string path;
  std::string editable_block_id;
  bool complete_file = false;
  std::string old_content;
  std::string new_content;
  std::uint64_t content_bytes = 0;
  std::uint64_t bytes_written = 0;
  std::optional<std::uint64_t> start_line;
};
const records::RecordDescription<EditChangeRecord>& describe(records::Tag<EditChangeRecord>);

// The body of an edit call's tool result: its changes, its failures (a call that ran or was stopped), the
// failures' paths, why it changed nothing, the reads it released, whether it was stopped before it ran and
// what its checks found; each left out where the call has none.
struct EditToolResultBody {
  std::vector<EditChangeRecord> completed_changes;
  std::optional<std::vector<ApplyFailure>> apply_failures;
  std::vector<std::string> inspect_paths;
  std::optional<std::string> error;
  std::vector<std::string> previous_reads;
  bool stopped = false;
  std::optional<Json> file_checks;
  std::optional<Json> toolchains;
};
const records::RecordDescription<EditToolResultBody>& describe(records::Tag<EditToolResultBody>);

// The observation on an edit call's receipt: the tool's name as called, its changes and failures, the
// message of a call that failed as a whole or was stopped, what its checks found and, once the arm has
// finished the call, its flight face and how many files it creates and edits. The face of a call still
// running is the same record holding its flight face alone.
struct EditReceiptObservation {
  std::optional<std::string> kind;  // on every receipt
  std::optional<std::vector<EditChangeRecord>> completed_changes;
  std::optional<std::vector<ApplyFailure>> apply_failures;
  std::optional<std::string> summary;
  std::optional<Json> file_checks;
  std::optional<Json> toolchains;
  std::optional<EditFlightFace> flight;
  std::optional<std::uint64_t> create_count;
  std::optional<std::uint64_t> edit_count;
};
const records::RecordDescription<EditReceiptObservation>& describe(records::Tag<EditReceiptObservation>);

}  // namespace quorvex::tools::edit
