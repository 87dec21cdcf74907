#include "agent/tools/edit/edit_result.h"

#include <optional>
#include <utility>

#include "agent/core/changed_files.h"
#include "agent/core/result_outcome.h"
#include "support/text.h"
#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_input.h"
#include "agent/tools/edit/exact_text_edit_records.h"
#include "records/record_json.h"

namespace quorvex::tools::edit {
namespace {

// A change as the outcome and the receipt carry it: {"bytes_written", "complete_file", "content_bytes"
// (= bytes_written), "editable_block_id" (""), "kind", "new_content", "old_content", "path"}.
struct ChangeMembers {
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

const records::RecordDescription<ChangeMembers>& describe(records::Tag<ChangeMembers>) {
  using R = ChangeMembers;
  static const auto description = records::RecordDescription<R>("ChangeMembers")
                                      .required("kind", &R::kind)
                                      .required("path", &R::path)
                                      .required("editable_block_id", &R::editable_block_id)
                                      .required("complete_file", &R::complete_file)
                                      .required("old_content", &R::old_content)
                                      .required("new_content", &R::new_content)
                                      .required("content_bytes", &R::content_bytes)
                                      .required("bytes_written", &R::bytes_written)
                                      .optional("start_line", &R::start_line)
                                      .omit_when_absent();
  return description;
}

// What the checks of a call that made changes found: the file checks and the toolchains as written.
struct CheckMembers {
  std::optional<Json> file_checks;
  std::optional<Json> toolchains;
};

// The checks' members of a record that carries them.
template <class R>
void describe_checks(records::RecordDescription<R>& description) {
  description.optional("architectureFileChecks", &R::file_checks)
      .omit_when_absent()
      .optional("architectureToolchains", &R::toolchains)
      .omit_when_absent();
}

// The members of an edit call's tool result.
struct OutcomeMembers {
  std::vector<ChangeMembers> completed_changes;
  std::optional<std::vector<ApplyFailure>> apply_failures;
  std::vector<std::string> inspect_paths;
  std::optional<std::string> error;
  std::vector<std::string> previous_reads;
  bool stopped = false;
  std::optional<Json> file_checks;
  std::optional<Json> toolchains;
};

const records::RecordDescription<OutcomeMembers>& describe(records::Tag<OutcomeMembers>) {
  using R = OutcomeMembers;
  static const auto description = [] {
    auto made = records::RecordDescription<R>("OutcomeMembers")
                                      .required("completedChanges", &R::completed_changes)
                                      .optional("applyFailures", &R::apply_failures)
                                      .omit_when_absent()
                                      .defaulted("inspectPaths", &R::inspect_paths)
                                      .omit_when_empty()
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .defaulted("previous_file_reads_no_longer_needed", &R::previous_reads)
                                      .omit_when_empty()
                                      .defaulted("stopped", &R::stopped)
                                      .omit_when_empty();
    describe_checks(made);
    return made;
  }();
  return description;
}

// The observation of an edit call's receipt.
struct ObservationMembers {
  std::string kind;  // the tool's name as called
  std::optional<std::vector<ChangeMembers>> completed_changes;
  std::optional<std::vector<ApplyFailure>> apply_failures;
  std::optional<std::string> summary;
  std::optional<Json> file_checks;
  std::optional<Json> toolchains;
};

const records::RecordDescription<ObservationMembers>& describe(records::Tag<ObservationMembers>) {
  using R = ObservationMembers;
  static const auto description = [] {
    auto made = records::RecordDescription<R>("ObservationMembers")
                                      .required("kind", &R::kind)
                                      .optional("completed_changes", &R::completed_changes)
                                      .omit_when_absent()
                                      .optional("apply_failures", &R::apply_failures)
                                      .omit_when_absent()
                                      .optional("summary", &R::summary)
                                      .omit_when_absent();
    describe_checks(made);
    return made;
  }();
  return description;
}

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

ChangeMembers change_members(const CompletedChange& change) {
  return ChangeMembers{change.kind,        change.path,        "", change.complete_file, change.old_content,
                       change.new_content, change.bytes_written, change.bytes_written, change.start_line};
}

Json toolchains_json(const std::vector<terminal::ToolchainRecord>& records) {
  Json out = Json::array();
  for (const terminal::ToolchainRecord& record : records) out.push_back(terminal::toolchain_record_to_json(record));
  return out;
}

// The checks' members as the result and the receipt write them: each one where it found anything.
CheckMembers check_members(const EditAnswer& answer) {
  CheckMembers found;
  if (!answer.file_checks.empty()) found.file_checks = brain::file_check_entries_json(answer.file_checks);
  if (!answer.toolchains.empty()) found.toolchains = toolchains_json(answer.toolchains);
  return found;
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

std::vector<ChangeMembers> change_members_of(const std::vector<CompletedChange>& changes) {
  std::vector<ChangeMembers> members;
  members.reserve(changes.size());
  for (const CompletedChange& change : changes) members.push_back(change_members(change));
  return members;
}

}  // namespace

ToolResult edit_tool_result(const EditAnswer& answer) {
  OutcomeMembers members;
  members.completed_changes = change_members_of(answer.completed_changes);
  members.apply_failures = answer.apply_failures;
  members.inspect_paths = answer.inspect_paths;
  members.error = answer.error;
  members.previous_reads = answer.previous_reads;
  members.stopped = answer.stopped;
  CheckMembers found = check_members(answer);
  members.file_checks = std::move(found.file_checks);
  members.toolchains = std::move(found.toolchains);
  ToolResult result = answer.head;
  result.body = records::to_json_value(members);
  EditAnswer kept = answer;
  kept.head = ToolResult{};
  result.answer = make_tool_answer(std::move(kept), SeatPaths{answer.inspect_paths},
                                   ResultOutcome{.error = trimmed(answer.error.value_or(std::string()))},
                                   changed_files_of(answer));
  return result;
}

Json completed_change_json(const CompletedChange& change) { return records::to_json_value(change_members(change)); }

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

  CheckMembers found = check_members(answer);
  ObservationMembers observation;
  observation.kind = call.name;
  observation.apply_failures = failures;
  observation.file_checks = std::move(found.file_checks);
  observation.toolchains = std::move(found.toolchains);
  observation.completed_changes = change_members_of(changes);

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call);
  receipt.status = changes.empty() ? "error" : "done";
  receipt.result = error.empty() ? std::string("ok") : error;
  receipt.observation = records::to_json_value(observation);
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
  receipt.observation = records::to_json_value(ObservationMembers{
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
  receipt.observation = records::to_json_value(ObservationMembers{.kind = call.name, .summary = std::string(message)});
  return result;
}

}  // namespace quorvex::tools::edit
