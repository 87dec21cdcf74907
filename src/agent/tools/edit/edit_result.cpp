#include "agent/tools/edit/edit_result.h"

#include <optional>
#include <utility>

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

CheckMembers run_checks(const EditChecks& checks, const std::vector<CompletedChange>& changes) {
  CheckMembers found;
  std::vector<std::string> changed_paths;
  changed_paths.reserve(changes.size());
  for (const CompletedChange& change : changes) changed_paths.push_back(change.path);
  if (checks.check_changed_files) {
    if (const std::vector<FileCheckRecord> records = checks.check_changed_files(changed_paths); !records.empty()) {
      found.file_checks = brain::file_check_entries_json(records);
    }
  }
  if (checks.find_toolchains) {
    if (const auto records = checks.find_toolchains(changed_paths); !records.empty()) {
      found.toolchains = toolchains_json(records);
    }
  }
  return found;
}

}  // namespace

EditResult build_edit_result(const EditChecks& checks, const ToolCall& call,
                                     const std::vector<CompletedChange>& changes,
                                     const std::vector<ApplyFailure>& failures) {
  const std::string error = error_text_of(changes, failures);
  OutcomeMembers members;
  members.completed_changes.reserve(changes.size());
  for (const CompletedChange& change : changes) members.completed_changes.push_back(change_members(change));
  if (!failures.empty()) members.apply_failures = failures;
  members.inspect_paths = inspect_paths_of(failures);
  if (!error.empty()) members.error = error;
  if (!changes.empty()) {
    members.previous_reads = read_file_edits_input(call.arguments).previous_file_reads_no_longer_needed;
    CheckMembers found = run_checks(checks, changes);
    members.file_checks = std::move(found.file_checks);
    members.toolchains = std::move(found.toolchains);
  }

  ObservationMembers observation;
  observation.kind = call.name;
  observation.apply_failures = failures;
  observation.file_checks = members.file_checks;
  observation.toolchains = members.toolchains;

  EditResult result;
  ToolResult& outcome = result.outcome;
  outcome = tool_result_head(call, std::string(kEditWireKind));
  outcome.body = records::to_json_value(members);
  observation.completed_changes = std::move(members.completed_changes);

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
  OutcomeMembers members;
  members.apply_failures = std::vector<ApplyFailure>{failure};
  if (std::string trimmed_path = trimmed(path); !trimmed_path.empty()) {
    members.inspect_paths.push_back(std::move(trimmed_path));
  }
  members.error = std::string(message);

  EditResult result;
  ToolResult& outcome = result.outcome;
  outcome = tool_result_head(call, std::string(kEditWireKind));
  outcome.body = records::to_json_value(members);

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
  OutcomeMembers members;
  members.apply_failures = std::vector<ApplyFailure>{};
  members.error = std::string(message);
  members.stopped = true;

  EditResult result;
  ToolResult& outcome = result.outcome;
  outcome = tool_result_head(call, std::string(kEditWireKind));
  outcome.body = records::to_json_value(members);

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call, ReceiptMarks{.streamed_tool_start = false, .streamed_semantic_tool_start = false});
  receipt.status = "stopped";
  receipt.result = std::string(message);
  receipt.observation = records::to_json_value(ObservationMembers{.kind = call.name, .summary = std::string(message)});
  return result;
}

}  // namespace quorvex::tools::edit
