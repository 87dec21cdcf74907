#pragma once
// How every call of a file mutation tool ends: one EditResult, an answer and a receipt. The answer is
// the typed record the arm works from (its changes, failures, checks); the tool result written from it
// is what the rest of the turn works from (the tool-wire text the model reads, the changed paths); the
// receipt is the call's tool receipt that the turn keeps and shows.
//
// build_edit_result makes the pair for a call that ran (its completed changes and its
// failures), edit_write_failed_result for a call that failed as a whole with one message, and
// edit_stopped_result for a call stopped before it ran (the approval was cancelled, the turn
// stopped).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/round/tool_receipt.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/file_edits/writes/file_write.h"
#include "agent/tools/edit/edit_result_records.h"
#include "agent/tools/edit/exact_text_edit.h"
#include "agent/tools/edit/file_checks.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::tools::edit {

inline constexpr std::string_view kEditWireKind = "mutation";
inline constexpr std::string_view kNoWriteProvenChanges =
    "Mutation returned no write-proven completedChanges.";

// One change a call made and wrote. Edits (replace, prepend, append) have kind "edit" and hold the
// quoted text and what took its place; a create has kind "create", the whole new text and
// `complete_file`. `bytes_written` is the size of the whole file as written.
struct CompletedChange {
  std::string kind;
  std::string path;
  bool complete_file = false;
  std::string old_content;
  std::string new_content;
  std::uint64_t bytes_written = 0;
  // The line of the file, before the change, where its old content begins; none when not known.
  std::optional<std::uint64_t> start_line;
  bool operator==(const CompletedChange&) const = default;
};

// The checks a finished mutation runs on the files it changed, given the changes' paths in order;
// what each finds becomes its member of the outcome ("architectureFileChecks",
// "architectureToolchains") when it finds anything. Left empty, a check does not run.
struct EditChecks {
  std::function<std::vector<FileCheckRecord>(const std::vector<std::string>& changed_paths)> check_changed_files;
  std::function<std::vector<terminal::ToolchainRecord>(const std::vector<std::string>& changed_paths)>
      find_toolchains;
};

// What an edit call answers, as the arm works with it: the call it answers, the changes it made and wrote,
// its failures and what its checks found. Its tool result is written from it where it leaves the arm.
struct EditAnswer {
  ToolResult head;  // the call it answers; no member of the tool's own
  std::vector<CompletedChange> completed_changes;  // in the order made
  // The failures of a call that ran or was stopped; none for a call that ran without one.
  std::optional<std::vector<ApplyFailure>> apply_failures;
  std::vector<std::string> inspect_paths;   // the failures' paths, for the next request to show
  std::optional<std::string> error;         // why the call changed nothing
  std::vector<std::string> previous_reads;  // the reads the call says are no longer needed
  bool stopped = false;                     // stopped before it ran
  std::vector<FileCheckRecord> file_checks;            // what the file checks found, when they ran
  std::vector<terminal::ToolchainRecord> toolchains;  // the toolchains found, when looked for
  bool operator==(const EditAnswer&) const = default;
};

// The tool result of an answer: its head, the answer (without its head) and its outcome (result_outcome.h)
// as its typed answer, and its members ({"completedChanges", "applyFailures",
// "inspectPaths", "error", "previous_file_reads_no_longer_needed", "stopped", "architectureFileChecks",
// "architectureToolchains"}, each left out where the answer has none).
ToolResult edit_tool_result(const EditAnswer& answer);

struct EditResult {
  EditAnswer answer;
  // The receipt's observation as the record it is written from: the arm finishes it (its flight face and
  // counts) and writes it on the receipt again.
  EditReceiptObservation observation;
  ToolReceipt receipt;  // labelled when the arm finishes the call; its observation written from `observation`
  std::vector<FileWrite> writes;  // in the order written
  // The tool result the round hands on (edit_tool_result of the answer).
  ToolResult outcome() const { return edit_tool_result(answer); }
};

// A change as the tool result and the receipt carry it (edit_result_records.h).
EditChangeRecord completed_change_record(const CompletedChange& change);

// The pair for a call that ran. With at least one change the call is done (status "done", result
// "ok") even when some edits failed; otherwise the failures' messages joined by a blank line (or
// kNoWriteProvenChanges) are its error. The failures' paths become `inspectPaths`, so the next
// request sees those files as they are now.
EditResult build_edit_result(const EditChecks& checks, const ToolCall& call,
                                     const std::vector<CompletedChange>& changes,
                                     const std::vector<ApplyFailure>& failures);

// The pair for a call that failed as a whole: one "write_failed" failure for `path`.
EditResult edit_write_failed_result(const ToolCall& call, std::string_view path,
                                            std::string_view message);

// The pair for a call that was stopped before it ran (receipt status "stopped").
EditResult edit_stopped_result(const ToolCall& call, std::string_view message);

}  // namespace quorvex::tools::edit
