#include "agent/receipts/receipt_summary.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "brain/file_check_entry.h"
#include "paths/path_forms.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "agent/receipts/tool_result_checks.h"
#include "agent/tools/edit/file_checks.h"
#include "agent/tools/edit/toolchain_report.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/tools/shared/file_changes/file_edit_record.h"
#include "agent/receipts/receipt_lines.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/tool_result_labels.h"

namespace quorvex::tools::wire {
namespace {

void add_unique_path(std::vector<std::string>& paths, std::string path) {
  if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) return;
  paths.push_back(std::move(path));
}

// What of a result the choice of its lines reads before its kind's own members.
struct ResultHead {
  std::string code;                // trimmed
  bool architecture_settled = false;
  std::string receipt_text;        // "receiptText", trimmed
  std::uint64_t executed_count = 0;  // "executedCount"
};

const records::RecordDescription<ResultHead>& describe(records::Tag<ResultHead>) {
  using R = ResultHead;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ResultHead")
          .field("code", &R::code, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("architectureSettled", &R::architecture_settled, Presence::kDefaulted, read_flag_or_false)
          .field("receiptText", &R::receipt_text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("executedCount", &R::executed_count, Presence::kDefaulted, records::read_count_or_zero);
  return description;
}

// The repeat warning of a redirected call: its count as its low 32 bits.
receipt::RepeatWarning repeat_warning(const ResultHead& head) {
  return {static_cast<std::uint32_t>(head.executed_count)};
}

std::vector<ReceiptLine> mutation_lines(const Json& result) {
  EditReceiptResult edit = read_tool_input_or_empty<EditReceiptResult>(result);
  std::vector<ReceiptLine> lines = change_receipt_lines(edit.completed_changes);
  std::vector<FileCheckRecord> checks = file_check_records(edit.file_checks);
  if (!checks.empty()) lines.emplace_back(receipt::ArchitectureFileChecks{std::move(checks)});
  std::vector<terminal::ToolchainRecord> toolchains = toolchain_records(edit.toolchains);
  if (!toolchains.empty()) lines.emplace_back(receipt::ArchitectureToolchains{std::move(toolchains)});
  return lines;
}

}  // namespace

const records::RecordDescription<EditReceiptResult>& describe(records::Tag<EditReceiptResult>) {
  using R = EditReceiptResult;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("EditReceiptResult")
          .field("completedChanges", &R::completed_changes, Presence::kDefaulted, read_file_edit_records)
          .field("architectureFileChecks", &R::file_checks, Presence::kDefaulted,
                 records::read_records_of_list<StoredFileCheck>)
          .field("architectureToolchains", &R::toolchains, Presence::kDefaulted,
                 records::read_records_of_list<StoredToolchain>);
  return description;
}

const records::RecordDescription<InspectReceiptSeat>& describe(records::Tag<InspectReceiptSeat>) {
  using R = InspectReceiptSeat;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("InspectReceiptSeat")
                                      .field("status", &R::status, Presence::kDefaulted, read_trimmed_text_or_empty)
                                      .field("path", &R::path, Presence::kDefaulted, read_text_or_none);
  return description;
}

const records::RecordDescription<InspectReceiptResult>& describe(records::Tag<InspectReceiptResult>) {
  using R = InspectReceiptResult;
  static const auto description = records::RecordDescription<R>("InspectReceiptResult")
                                      .field("inspectSeats", &R::seats, records::Presence::kDefaulted,
                                             records::read_records_of_list<InspectReceiptSeat>);
  return description;
}

std::vector<ReceiptLine> change_receipt_lines(const std::vector<FileEditRecord>& completed_changes) {
  std::vector<std::string> created;
  std::vector<std::string> edited;
  for (const FileEditRecord& record : completed_changes) {
    // A path is listed once, under the kind of its first change.
    if (std::find(created.begin(), created.end(), record.path) != created.end()) continue;
    if (std::find(edited.begin(), edited.end(), record.path) != edited.end()) continue;
    add_unique_path(record.kind == "create" ? created : edited, record.path);
  }
  std::vector<ReceiptLine> lines;
  if (!created.empty()) lines.emplace_back(receipt::Created{std::move(created)});
  if (!edited.empty()) lines.emplace_back(receipt::Edited{std::move(edited)});
  return lines;
}

std::vector<ReceiptLine> inspect_receipt_lines(const InspectReceiptResult& result) {
  std::vector<std::string> paths;
  for (const InspectReceiptSeat& seat : result.seats) {
    if (seat.status != "complete" || !seat.path) continue;
    add_unique_path(paths, paths::rooted_path_form_or_empty(*seat.path));
  }
  if (paths.empty()) return {receipt::NothingToReport{}};
  std::sort(paths.begin(), paths.end());
  return {receipt::ReadIntoCurrentVersions{std::move(paths)}};
}

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& tool_result) {
  const Json& result = tool_result.body;
  const ResultHead head = read_tool_input_or_empty<ResultHead>(result);
  if (head.code == "duplicate_tool_call_redirect") return {repeat_warning(head)};
  if (head.architecture_settled && head.receipt_text.empty()) return {receipt::NothingToReport{}};
  const std::string kind = trimmed(tool_result.wire_kind);
  const bool failed = tool_receipt_status(tool_result);
  // A family that words its own receipt.
  if (const ToolFamily* family = find_tool_family_of_wire_kind(kind); family && family->receipt_lines) {
    return family->receipt_lines(tool_result, failed);
  }
  if (failed) return {receipt::NothingToReport{}};
  if (kind == "query") return {receipt::QueryPaths{query_receipt_paths(tool_result)}};
  if (kind == "reject") return {receipt::NothingToReport{}};
  if (kind == "inspect") return inspect_receipt_lines(read_tool_input_or_empty<InspectReceiptResult>(result));
  if (kind == "browser") {
    std::optional<std::string> line = browser_receipt_line(read_tool_input_or_empty<BrowserReceiptResult>(result));
    if (!line) return {};
    return {receipt::BrowserAction{std::move(*line), kBrowserActionLevel}};
  }
  if (kind == "mutation") return mutation_lines(result);
  if (kind == "research" || kind == "workspace_research") return {research_receipt_line(read_tool_input_or_empty<ResearchReceiptResult>(result))};
  if (kind == "rerireda") return {rerireda_receipt_line(read_tool_input_or_empty<AnalysisReceiptResult>(result))};
  if (kind == "repeated_request") return {repeat_warning(head)};
  return {};
}

}  // namespace quorvex::tools::wire
