#include "agent/receipts/receipt_summary.h"

#include <algorithm>
#include <optional>
#include <string>

#include "brain/file_check_entry.h"
#include "paths/path_forms.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/receipts/tool_result_checks.h"
#include "agent/tools/ask/ask_user_results.h"
#include "agent/tools/mcp/mcp_call_results.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "agent/tools/whiteboard/whiteboard_results.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/edit/file_checks.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/edit/file_edit_record.h"
#include "agent/receipts/receipt_lines.h"
#include "agent/receipts/receipt_status.h"
#include "agent/receipts/tool_result_labels.h"

namespace quorvex::tools::wire {
namespace {

// A note line of the text, when there is one.
std::vector<ReceiptLine> note_line(std::optional<std::string> text) {
  if (!text || text->empty()) return {};
  return {receipt::PlainText{std::move(*text)}};
}

void add_unique_path(std::vector<std::string>& paths, std::string path) {
  if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) return;
  paths.push_back(std::move(path));
}

std::vector<ReceiptLine> mutation_lines(const Json& result) {
  const Json* changes = array_member(result, "completedChanges");
  std::vector<ReceiptLine> lines = changes ? change_receipt_lines(*changes) : std::vector<ReceiptLine>();
  std::vector<brain::FileCheckEntry> checks = read_file_checks(result);
  if (!checks.empty()) lines.emplace_back(receipt::ArchitectureFileChecks{std::move(checks)});
  std::vector<terminal::ToolchainRecord> toolchains = terminal::read_architecture_toolchains(result);
  if (!toolchains.empty()) lines.emplace_back(receipt::ArchitectureToolchains{std::move(toolchains)});
  return lines;
}

}  // namespace

std::vector<ReceiptLine> change_receipt_lines(const Json& completed_changes) {
  std::vector<std::string> created;
  std::vector<std::string> edited;
  if (completed_changes.is_array()) {
    for (const Json& entry : completed_changes) {
      const auto record = file_edit_record_json(entry);
      if (!record) continue;
      // A path is listed once, under the kind of its first change.
      if (std::find(created.begin(), created.end(), record->path) != created.end()) continue;
      if (std::find(edited.begin(), edited.end(), record->path) != edited.end()) continue;
      add_unique_path(record->kind == "create" ? created : edited, record->path);
    }
  }
  std::vector<ReceiptLine> lines;
  if (!created.empty()) lines.emplace_back(receipt::Created{std::move(created)});
  if (!edited.empty()) lines.emplace_back(receipt::Edited{std::move(edited)});
  return lines;
}

std::vector<ReceiptLine> inspect_receipt_lines(const Json& result) {
  std::vector<std::string> paths;
  if (const Json* seats = array_member(result, "inspectSeats")) {
    for (const Json& seat : *seats) {
      if (json_string_field_or_empty(seat, "status") != "complete") continue;
      const Json* path = find_member(seat, "path");
      if (path != nullptr && path->is_string()) {
        add_unique_path(paths, paths::rooted_path_form_or_empty(path->get_ref<const std::string&>()));
      }
    }
  }
  if (paths.empty()) return {receipt::NothingToReport{}};
  std::sort(paths.begin(), paths.end());
  return {receipt::ReadIntoCurrentVersions{std::move(paths)}};
}

std::uint32_t read_executed_count(const Json& result) {
  const Json* count = find_member(result, "executedCount");
  if (count == nullptr) return 0;
  if (count->is_number_unsigned()) return static_cast<std::uint32_t>(count->get<std::uint64_t>());
  if (count->is_number_integer() && count->get<std::int64_t>() >= 0) {
    return static_cast<std::uint32_t>(count->get<std::int64_t>());
  }
  return 0;
}

std::vector<ReceiptLine> build_tool_receipt_summary(const ToolResult& tool_result) {
  const Json& result = tool_result.body;
  if (json_string_field_or_empty(result, "code") == "duplicate_tool_call_redirect") {
    return {receipt::RepeatWarning{read_executed_count(result)}};
  }
  if (is_true_member(result, "architectureSettled") && json_string_field_or_empty(result, "receiptText").empty()) {
    return {receipt::NothingToReport{}};
  }
  const std::string kind = trimmed(tool_result.wire_kind);
  if (tool_receipt_status(tool_result)) {
    if (kind == "terminal") return {receipt::TerminalFailed{}};
    if (kind == "mcp") return {mcp_summary_line(read_tool_input_or_empty<McpCallBody>(result))};
    return {receipt::NothingToReport{}};
  }
  if (kind == "ask") return note_line(ask_summary_text(result));
  if (kind == "mcp") return {mcp_summary_line(read_tool_input_or_empty<McpCallBody>(result))};
  if (kind == "query") return {receipt::QueryPaths{query_receipt_paths(tool_result)}};
  if (kind == "skill" || kind == "reject") return {receipt::NothingToReport{}};
  if (kind == "inspect") return inspect_receipt_lines(result);
  if (kind == "snippet") return note_line(snippet_summary_label(read_tool_input_or_empty<SnippetResultBody>(result)));
  if (kind == "browser") {
    std::optional<std::string> line = browser_receipt_line(result);
    if (!line) return {};
    return {receipt::BrowserAction{std::move(*line), kBrowserActionLevel}};
  }
  if (kind == "mutation") return mutation_lines(result);
  if (kind == "terminal") return summarize_terminal_result(result);
  if (kind == "research" || kind == "workspace_research") return {research_receipt_line(result)};
  if (kind == "rerireda") return {rerireda_receipt_line(result)};
  if (kind == "whiteboard") return note_line(whiteboard_summary_label(read_tool_input_or_empty<WhiteboardResultBody>(result)));
  if (kind == "terminal_control") return note_line(terminal_control_verb_line(result));
  if (kind == "repeated_request") return {receipt::RepeatWarning{read_executed_count(result)}};
  return {};
}

}  // namespace quorvex::tools::wire
