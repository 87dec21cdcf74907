#include "agent/tools/terminal/terminal_receipt_texts.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/result_outcome.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kPartSeparator = "\n\n";

// The receipt text, else the one under the older key; none when both are blank.
std::optional<std::string> receipt_text_of(const std::string& receipt_text, const std::string& snake_receipt_text) {
  if (!receipt_text.empty()) return receipt_text;
  if (!snake_receipt_text.empty()) return snake_receipt_text;
  return std::nullopt;
}

}  // namespace

const records::RecordDescription<TerminalControlTexts>& describe(records::Tag<TerminalControlTexts>) {
  using R = TerminalControlTexts;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("TerminalControlTexts")
          .field("terminalVerb", &R::verb, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("terminalStatus", &R::terminal_status, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("status", &R::status, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("command", &R::command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("receiptText", &R::receipt_text, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("receipt_text", &R::snake_receipt_text, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

std::optional<std::string> terminal_seat_receipt_text(const ToolResult& tool_result,
                                                       const std::vector<std::string>& seated_paths) {
  // Its seats and deferred blocks: those the round gave it, else those its answer read of its members.
  const ChangeSummaryFactsOf facts(tool_result);
  if (facts->inspect_seats.empty() && facts->deferred_deposit_blocks.empty()) {
    const ResultOutcome outcome = result_outcome(tool_result);
    return receipt_text_of(outcome.receipt_text, outcome.snake_receipt_text);
  }
  const std::vector<RoundSummaryItem> seats =
      summarize_terminal_result(*facts, *AnswerRecord<TerminalResultFacts>(tool_result));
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

std::optional<std::string> terminal_control_receipt_text(const TerminalControlTexts& result) {
  const std::string& verb = result.verb;
  const std::string& status = result.terminal_status.empty() ? result.status : result.terminal_status;
  const std::string& command = result.command;
  std::vector<std::string> lines;
  if (verb == "stop") {
    lines.emplace_back("Stopped");
    lines.push_back("status: " + (status.empty() ? std::string("stopped") : status));
    if (!command.empty()) lines.push_back("command: " + command);
    return join_texts(lines, "\n");
  }
  if (verb != "send") return std::nullopt;
  if (auto receipt = receipt_text_of(result.receipt_text, result.snake_receipt_text)) return receipt;
  if (status.empty() && command.empty()) return std::nullopt;
  lines.emplace_back("Sent");
  if (!status.empty()) lines.push_back("status: " + status);
  if (!command.empty()) lines.push_back("command: " + command);
  return join_texts(lines, "\n");
}

}  // namespace quorvex::tools
