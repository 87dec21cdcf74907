#include "agent/tools/edit/edit_result.h"

#include <utility>

#include "support/text.h"
#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_input.h"
#include "records/record_json.h"

namespace quorvex::tools::edit {
namespace {

ToolReceipt receipt_head(const ToolCall& call) {
  ToolReceipt receipt;
  receipt.id = call.id;
  receipt.name = call.name;
  receipt.args = call.arguments;
  receipt.wire_kind = std::string(kEditWireKind);
  receipt.metadata = Json{{"workspaceRuntime", true}, {"wireKind", kEditWireKind}};
  return receipt;
}

Json failures_json(const std::vector<ApplyFailure>& failures) {
  Json out = Json::array();
  for (const ApplyFailure& failure : failures) out.push_back(records::to_json_value(failure));
  return out;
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

Json inspect_paths_of(const std::vector<ApplyFailure>& failures) {
  Json paths = Json::array();
  for (const ApplyFailure& failure : failures) {
    const std::string path = trimmed(failure.path);
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

// The texts of the call's `previous_file_reads_no_longer_needed` list, trimmed, blanks left out.
Json previous_reads_of(const Json& arguments) {
  return Json(read_file_edits_input(arguments).previous_file_reads_no_longer_needed);
}

// A change as the outcome and the receipt carry it: {"bytes_written", "complete_file", "content_bytes"
// (= bytes_written), "editable_block_id" (""), "kind", "new_content", "old_content", "path"}.
Json change_json(const CompletedChange& change) {
  return Json{{"kind", change.kind},
              {"path", change.path},
              {"editable_block_id", ""},
              {"complete_file", change.complete_file},
              {"old_content", change.old_content},
              {"new_content", change.new_content},
              {"content_bytes", change.bytes_written},
              {"bytes_written", change.bytes_written}};
}

Json toolchains_json(const std::vector<terminal::ToolchainRecord>& records) {
  Json out = Json::array();
  for (const terminal::ToolchainRecord& record : records) out.push_back(terminal::toolchain_record_to_json(record));
  return out;
}

}  // namespace

EditResult build_edit_result(const EditChecks& checks, const ToolCall& call,
                                     const std::vector<CompletedChange>& changes,
                                     const std::vector<ApplyFailure>& failures) {
  const std::string error = error_text_of(changes, failures);
  std::vector<Json> change_objects;
  change_objects.reserve(changes.size());
  for (const CompletedChange& change : changes) change_objects.push_back(change_json(change));

  EditResult result;
  ToolResult& outcome = result.outcome;
  outcome = tool_result_head(call, std::string(kEditWireKind));
  outcome.body["completedChanges"] = Json(change_objects);
  if (!failures.empty()) outcome.body["applyFailures"] = failures_json(failures);
  if (Json inspect = inspect_paths_of(failures); !inspect.empty()) outcome.body["inspectPaths"] = std::move(inspect);
  if (!error.empty()) outcome.body["error"] = error;
  if (!changes.empty()) {
    if (Json reads = previous_reads_of(call.arguments); !reads.empty()) {
      outcome.body["previous_file_reads_no_longer_needed"] = std::move(reads);
    }
  }

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call);
  receipt.status = changes.empty() ? "error" : "done";
  receipt.result = error.empty() ? std::string("ok") : error;
  receipt.observation = Json{{"kind", call.name},
                             {"completed_changes", Json(change_objects)},
                             {"apply_failures", failures_json(failures)}};

  if (!changes.empty()) {
    std::vector<std::string> changed_paths;
    changed_paths.reserve(changes.size());
    for (const CompletedChange& change : changes) changed_paths.push_back(change.path);
    if (checks.check_changed_files) {
      if (const std::vector<FileCheckRecord> found = checks.check_changed_files(changed_paths); !found.empty()) {
        Json records = brain::file_check_entries_json(found);
        receipt.observation[std::string(kArchitectureFileChecksKey)] = records;
        outcome.body[std::string(kArchitectureFileChecksKey)] = std::move(records);
      }
    }
    if (checks.find_toolchains) {
      if (const auto found = checks.find_toolchains(changed_paths); !found.empty()) {
        Json records = toolchains_json(found);
        receipt.observation["architectureToolchains"] = records;
        outcome.body["architectureToolchains"] = std::move(records);
      }
    }
  }
  return result;
}

EditResult edit_write_failed_result(const ToolCall& call, std::string_view path,
                                            std::string_view message) {
  const ApplyFailure failure{std::string(kWriteFailed), std::string(path), std::string(message)};
  EditResult result;
  ToolResult& outcome = result.outcome;
  outcome = tool_result_head(call, std::string(kEditWireKind));
  outcome.body["completedChanges"] = Json::array();
  outcome.body["applyFailures"] = Json::array({records::to_json_value(failure)});
  if (const std::string trimmed_path = trimmed(path); !trimmed_path.empty()) {
    outcome.body["inspectPaths"] = Json::array({trimmed_path});
  }
  outcome.body["error"] = message;

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call);
  receipt.status = "error";
  receipt.result = std::string(message);
  receipt.error = std::string(message);
  receipt.observation =
      Json{{"kind", call.name}, {"summary", message}, {"apply_failures", Json::array({records::to_json_value(failure)})}};
  return result;
}

EditResult edit_stopped_result(const ToolCall& call, std::string_view message) {
  EditResult result;
  ToolResult& outcome = result.outcome;
  outcome = tool_result_head(call, std::string(kEditWireKind));
  outcome.body["completedChanges"] = Json::array();
  outcome.body["applyFailures"] = Json::array();
  outcome.body["error"] = message;
  outcome.body["stopped"] = true;

  ToolReceipt& receipt = result.receipt;
  receipt = receipt_head(call);
  receipt.status = "stopped";
  receipt.result = std::string(message);
  receipt.observation = Json{{"kind", call.name}, {"summary", message}};
  receipt.metadata["streamedToolStart"] = false;
  receipt.metadata["streamedSemanticToolStart"] = false;
  return result;
}

}  // namespace quorvex::tools::edit
