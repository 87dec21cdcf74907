#include "agent/tools/terminal/purpose_settlement.h"

#include <array>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"
#include "support/text.h"
#include "terminal/command_intent.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kBoundedLines = 1500;

constexpr std::array<std::string_view, 9> kClassifications = {
    "success",      "unclassified_failure",      "dependency_store_corruption", "type_error",
    "syntax_error", "import_resolution_failure", "build_configuration_error",   "test_failure",
    "lint_failure",
};

// The output's lines (a trailing "\r" removed, no empty piece after a final "\n"), the last 1500 of them.
std::string bounded_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  for_each_line(output, [&](std::string_view line) { lines.push_back(line); });
  if (!output.empty() && output.back() == '\n') lines.pop_back();
  if (output.empty()) lines.clear();
  if (lines.empty()) return "(empty)";
  const std::size_t from = lines.size() > kBoundedLines ? lines.size() - kBoundedLines : 0;
  return join_lines(
      std::vector<std::string_view>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()));
}

}  // namespace

bool is_result_classification(std::string_view text) {
  for (std::string_view known : kClassifications) {
    if (text == known) return true;
  }
  return false;
}

const records::RecordDescription<TerminalCheckInput>& describe(records::Tag<TerminalCheckInput>) {
  using R = TerminalCheckInput;
  static const auto description = records::RecordDescription<R>("TerminalCheckInput")
                                      .required("command", &R::command)
                                      .optional("exitCode", &R::exit_code)
                                      .required("intent", &R::intent)
                                      .required("runAppBuildStatus", &R::run_app_build_status)
                                      .required("status", &R::status)
                                      .required("terminal_response_bounded_lines", &R::bounded_lines);
  return description;
}

TerminalCheckInput terminal_check_input(std::string_view command, const terminal::TerminalEvent& result) {
  return {std::string(command), result.exit_code,  result.intent, result.run_app_build_status,
          result.status,        bounded_lines(result.recent_output)};
}

const records::RecordDescription<PurposeSettlement>& describe(records::Tag<PurposeSettlement>) {
  using R = PurposeSettlement;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("PurposeSettlement")
          .field("result_classification", &R::result_classification, Presence::kDefaulted,
                 read_trimmed_text_or_empty)
          .field("sanitized_command", &R::sanitized_command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("answer", &R::answer, Presence::kDefaulted, read_trimmed_text_or_empty);
  return description;
}

std::optional<PurposeSettlement> checked_purpose_settlement(PurposeSettlement settlement) {
  if (!is_result_classification(settlement.result_classification)) return std::nullopt;
  if (settlement.sanitized_command.empty() || settlement.answer.empty()) return std::nullopt;
  return settlement;
}

PurposeSettlement default_purpose_settlement() { return {"success", "", ""}; }

bool terminal_check_succeeded(const terminal::TerminalEvent& result) {
  if (result.intent == "run_app") {
    return result.status == "ready_background" && result.run_app_build_status != "failed" &&
           result.reason != "run_app_build_failed";
  }
  if (terminal::is_verification_intent(result.intent)) {
    return result.status == "completed" && result.exit_code == 0 && result.run_app_build_errors.empty() &&
           result.run_app_build_status != "failed";
  }
  return false;
}

bool terminal_check_failed(const terminal::TerminalEvent& result) {
  if (terminal_check_succeeded(result)) return false;
  if (result.intent == "run_app") {
    return result.run_app_build_status == "failed" || result.reason == "run_app_build_failed";
  }
  if (terminal::is_verification_intent(result.intent)) {
    if (!result.run_app_build_errors.empty()) return false;
    return result.status == "failed" || result.status == "stopped" || result.status == "completed";
  }
  return false;
}

std::string render_terminal_command_line(std::string_view command, const terminal::TerminalEvent& result,
                                         const PurposeSettlement& settlement) {
  std::vector<std::string> lines;
  lines.emplace_back("Terminal Command Receipt");
  if (!result.intent.empty() && result.intent != "terminal_command")
    lines.push_back("intent: " + result.intent);
  lines.push_back("status: " + result.status);
  std::string shown = trimmed(settlement.sanitized_command);
  if (shown.empty()) shown = trimmed(command);
  if (!shown.empty()) {
    lines.push_back("command: " + shown);
    lines.push_back("Sought: " + shown);
  }
  if (!settlement.result_classification.empty()) {
    lines.push_back("classification: " + settlement.result_classification);
  }
  const std::string answer = trimmed(settlement.answer);
  if (!answer.empty()) lines.push_back("Found: " + answer);
  return join_lines(lines);
}

std::string render_settlement_lines(const PurposeSettlement& settlement) {
  std::vector<std::string> lines;
  const std::string sought = trimmed(settlement.sanitized_command);
  if (!sought.empty()) lines.push_back("Sought: " + sought);
  const std::string found = trimmed(settlement.answer);
  if (!found.empty()) lines.push_back("Found: " + found);
  return join_lines(lines);
}

}  // namespace quorvex::tools
