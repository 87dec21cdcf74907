#include "agent/tools/edit/tool_result_texts.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "records/member_readers.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/change_summary/text_fragment_lists.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/edit/file_checks.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kPartSeparator = "\n\n";

std::string failure_lines(const Json& result) {
  const Json* failures = array_member(result, "applyFailures");
  if (failures == nullptr) return {};
  std::vector<std::string> lines;
  for (const Json& failure : *failures) {
    std::string line = string_member(failure, "message");
    if (line.empty()) {
      line = join_texts(collect_present_texts({string_member(failure, "code"), string_member(failure, "path")}),
                        " | ");
    }
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return join_texts(lines, kPartSeparator);
}

std::string file_check_section(const Json& result) {
  return render_architecture_check(read_file_checks(result));
}

}  // namespace

std::string edit_change_kind(const Json& result) {
  const Json* changes = array_member(result, "completedChanges");
  if (changes == nullptr || changes->empty()) return "edit";
  for (const Json& change : *changes) {
    const Json* kind = find_member(change, "kind");
    if (kind == nullptr || !kind->is_string() || kind->get<std::string>() != "create") return "edit";
  }
  return "create";
}

std::string render_edit_extras(const Json& result) {
  return join_texts(collect_trimmed_texts({failure_lines(result), file_check_section(result),
                                           terminal::render_host_toolchain_block(
                                               terminal::read_architecture_toolchains(result))}),
                    kPartSeparator);
}

std::string edit_result_header(std::string_view file_text, std::string_view change_kind,
                               std::string_view extras) {
  const std::string_view file = trim_white_space(file_text);
  const std::string_view notes = trim_white_space(extras);
  if (file.empty()) return std::string(notes);
  std::string text = change_kind == "create" ? "Created Successfully. Full file represented below."
                                             : "Edited Successfully. Full file represented below.";
  text += kPartSeparator;
  text += file;
  if (!notes.empty()) {
    text += kPartSeparator;
    text += notes;
  }
  return text;
}

std::optional<std::string> read_receipt_text(const Json& result) {
  for (const char* key : {"receiptText", "receipt_text"}) {
    std::string text = string_member(result, key);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

std::optional<std::string> terminal_seat_receipt_text(const Json& result,
                                                       const std::vector<std::string>& seated_paths) {
  if (!records::is_non_empty_array_member(result, "inspectSeats") && !records::is_non_empty_array_member(result, "deferredDepositBlocks")) {
    return read_receipt_text(result);
  }
  const std::vector<RoundSummaryItem> seats = summarize_terminal_result(
      read_tool_input_or_empty<ChangeSummaryFacts>(result), read_tool_input_or_empty<TerminalResultFacts>(result));
  const bool has_command_seat = std::any_of(seats.begin(), seats.end(), [](const RoundSummaryItem& seat) {
    return std::holds_alternative<summary::Ran>(seat);
  });
  if (!has_command_seat) return std::nullopt;
  std::vector<std::string> kept;
  for (const RoundSummaryItem& seat : seats) {
    std::string summary = render_change_summary(seat, seated_paths);
    if (!trim_white_space(summary).empty()) kept.push_back(std::move(summary));
  }
  if (kept.empty()) return std::nullopt;
  return join_texts(kept, kPartSeparator);
}

std::optional<std::string> terminal_control_receipt_text(const Json& result) {
  const std::string verb = string_member(result, "terminalVerb");
  std::string status = string_member(result, "terminalStatus");
  if (status.empty()) status = string_member(result, "status");
  const std::string command = string_member(result, "command");
  std::vector<std::string> lines;
  if (verb == "stop") {
    lines.emplace_back("Stopped");
    lines.push_back("status: " + (status.empty() ? std::string("stopped") : status));
    if (!command.empty()) lines.push_back("command: " + command);
    return join_texts(lines, "\n");
  }
  if (verb != "send") return std::nullopt;
  if (auto receipt = read_receipt_text(result)) return receipt;
  if (status.empty() && command.empty()) return std::nullopt;
  lines.emplace_back("Sent");
  if (!status.empty()) lines.push_back("status: " + status);
  if (!command.empty()) lines.push_back("command: " + command);
  return join_texts(lines, "\n");
}

}  // namespace quorvex::tools
