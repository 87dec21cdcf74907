#include "agent/tools/edit/edit_result.h"

#include <optional>
#include <utility>

#include "agent/core/changed_files.h"
#include "agent/core/result_outcome.h"
#include "support/text.h"
#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_input.h"
#include "agent/tools/edit/edit_result_records.h"
#include "agent/tools/edit/exact_text_edit_records.h"
#include "records/record_json.h"

namespace quorvex::tools::edit {
namespace {

// The marks of an edit call's receipt; a stopped call's also say that no start was streamed.
struct ReceiptMarks {
  bool workspace_runtime = true;
  std::string wire_kind = std::string(kEditWireKind);
  std::optional<bool> streamed_tool_start;
  std::optional<bool> streamed_semantic_tool_start;
};

const records::RecordDescription<ReceiptMarks>& describe(records::Tag<ReceiptMarks>) {
  using R = ReceiptMarks;
  static const auto description = records::RecordDescription<R>("ReceiptMarks")
                                      .required("workspaceRuntime", &R::workspace_runtime)
                                      .required("wireKind", &R::wire_kind)
                                      .optional("streamedToolStart", &R::streamed_tool_start)
                                      .omit_when_absent()
                                      .optional("streamedSemanticToolStart", &R::streamed_semantic_tool_start)
                                      .omit_when_absent();
  return description;
}

ToolReceipt receipt_head(const ToolCall& call, const ReceiptMarks& marks = {}) {
  ToolReceipt receipt;
  receipt.id = call.id;
  receipt.name = call.name;
  receipt.args = call.arguments;
  receipt.wire_kind = std::string(kEditWireKind);
  receipt.metadata = records::to_json_value(marks);
  return receipt;
}

std::string error_text_of(const std::vector<CompletedChange>& changes,
                          const std::vector<ApplyFailure>& failures) {
  if (!changes.empty()) return {};
  std::string joined;
  for (const ApplyFailure& failure : failures) {
    if (trim_white_space(failure.message).empty()) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += failure.message;
  }
  return joined.empty() ? std::string(kNoWriteProvenChanges) : joined;
}

std::vector<std::string> inspect_paths_of(const std::vector<ApplyFailure>& failures) {
  std::vector<std::string> paths;
  for (const ApplyFailure& failure : failures) {
    std::string path = trimmed(failure.path);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

EditChangeRecord change_record(const CompletedChange& change) {
  return EditChangeRecord{change.kind,        change.path,        "", change.complete_file, change.old_content,
                       change.new_content, change.bytes_written, change.bytes_written, change.start_line};
}

Json toolchains_json(const std::vector<terminal::ToolchainRecord>& records) {
  Json out = Json::array();
  for (const terminal::ToolchainRecord& record : records) out.push_back(terminal::toolchain_record_to_json(record));
  return out;
}

// The checks' members as the result and the receipt write them: each one where it found anything.
template <class R>
void set_checks(const EditAnswer& answer, R& record) {
  if (!answer.file_checks.empty()) record.file_checks = brain::file_check_entries_json(answer.file_checks);
  if (!answer.toolchains.empty()) record.toolchains = toolchains_json(answer.toolchains);
}

// Runs the checks a call's changes call for, into its answer.
void run_checks(const EditChecks& checks, const std::vector<CompletedChange>& changes, EditAnswer& answer) {
  std::vector<std::string> changed_paths;
  changed_paths.reserve(changes.size());
  for (const CompletedChange& change : changes) changed_paths.push_back(change.path);
  if (checks.check_changed_files) answer.file_checks = checks.check_changed_files(changed_paths);
  if (checks.find_toolchains) answer.toolchains = checks.find_toolchains(changed_paths);
}

// The files the answer changed, as the readers below the tools take them.
ChangedFiles changed_files_of(const EditAnswer& answer) {
  ChangedFiles files;
  files.changes.reserve(answer.completed_changes.size());
  for (const CompletedChange& change : answer.completed_changes) {
    files.changes.push_back(ChangedFile{.path = change.path, .kind = trimmed(change.kind)});
  }
  for (const std::string& read : answer.previous_reads) {
    if (std::string path = trimmed(read); !path.empty()) files.released_reads.push_back(std::move(path));
  }
  return files;
}

std::vector<EditChangeRecord> change_records_of(const std::vector<CompletedChange>& changes) {
  std::vector<EditChangeRecord> records;
  records.reserve(changes.size());
  for (const CompletedChange& change : changes) records.push_back(change_record(change));
  return records;
}

// The receipt of a call with its observation written from the record.
void set_observation(EditResult& result, EditReceiptObservation observation) {
  result.observation = std::move(observation);
  result.receipt.observation = records::to_json_value(result.observation);
}

}  // namespace

ToolResult edit_tool_result(const EditAnswer& answer) {
  EditToolResultBody body;
  body.completed_changes = change_records_of(answer.completed_changes);
  body.apply_failures = answer.apply_failures;
  body.inspect_paths = answer.inspect_paths;
  body.error = answer.error;
  body.previous_reads = answer.previous_reads;
  body.stopped = answer.stopped;
  set_checks(answer, body);
  ToolResult result = answer.head;
  result.body = records::to_json_value(body);
  EditAnswer kept = answer;
  kept.head = ToolResult{};
  result.answer = make_tool_answer(std::move(kept), SeatPaths{answer.inspect_paths},
                                   ResultOutcome{.error = trimmed(answer.error.value_or(std::string()))},
                                   changed_files_of(answer));
  return result;
}

EditChangeRecord completed_change_record(const CompletedChange& change) { return change_record(change); }

EditResult build_edit_result(const EditChecks& checks, const ToolCall& call,
                                     const std::vector<CompletedChange>& changes,
                                     const std::vector<ApplyFailure>& failures) {
  const std::string error = error_text_of(changes, failures);
  EditResult result;
  EditAnswer& answer = result.answer;
  answer.head = tool_result_head(call, std::string(kEditWireKind));
  answer.completed_changes = changes;
  if (!failures.empty()) answer.apply_failures = failures;
  answer.inspect_paths = inspect_paths_of(failures);
  if (!error.empty()) answer.error = error;
  if (!changes.empty()) {
    answer.previous_reads = read_file_edits_input(call.arguments).previous_file_reads_no_longer_needed;
    run_checks(checks, changes, answer);
  }

  EditReceiptObservation observation;
  observation.kind = call.name;
  observation.apply_failures = failures;
  set_checks(answer, observation);
  observation.completed_changes = change_records_of(changes);

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call);
  receipt.status = changes.empty() ? "error" : "done";
  receipt.result = error.empty() ? std::string("ok") : error;
  set_observation(result, std::move(observation));
  return result;
}

EditResult edit_write_failed_result(const ToolCall& call, std::string_view path,
                                            std::string_view message) {
  const ApplyFailure failure{std::string(kWriteFailed), std::string(path), std::string(message)};
  EditResult result;
  EditAnswer& answer = result.answer;
  answer.head = tool_result_head(call, std::string(kEditWireKind));
  answer.apply_failures = std::vector<ApplyFailure>{failure};
  if (std::string trimmed_path = trimmed(path); !trimmed_path.empty()) {
    answer.inspect_paths.push_back(std::move(trimmed_path));
  }
  answer.error = std::string(message);

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call);
  receipt.status = "error";
  receipt.result = std::string(message);
  receipt.error = std::string(message);
  set_observation(result, EditReceiptObservation{
      .kind = call.name, .apply_failures = std::vector<ApplyFailure>{failure}, .summary = std::string(message)});
  return result;
}

EditResult edit_stopped_result(const ToolCall& call, std::string_view message) {
  EditResult result;
  EditAnswer& answer = result.answer;
  answer.head = tool_result_head(call, std::string(kEditWireKind));
  answer.apply_failures = std::vector<ApplyFailure>{};
  answer.error = std::string(message);
  answer.stopped = true;

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call, ReceiptMarks{.streamed_tool_start = false, .streamed_semantic_tool_start = false});
  receipt.status = "stopped";
  receipt.result = std::string(message);
  set_observation(result, EditReceiptObservation{.kind = call.name, .summary = std::string(message)});
  return result;
}

}  // namespace quorvex::tools::edit
