#pragma once
// Settling what a terminal run of the agent came to. A run that plainly succeeded gets the default
// settlement; for a failed one the terminal tool asks a model what the output means. These are the pieces
// around that question: its input object, the reading of its reply, the two predicates that tell plain
// success and plain failure apart, and the receipt lines of a settled run.

#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "terminal/terminal_event.h"

namespace quorvex::tools {

// What a run came to, as the model settled it. The reply is read loosely (read_tool_input_or_empty):
// each member trimmed, one that is no text empty.
struct PurposeSettlement {
  std::string result_classification;  // one of the nine classifications
  std::string sanitized_command;      // the clean core command: what was sought
  std::string answer;                 // the substance of the result the agent acts on: what was found
  bool operator==(const PurposeSettlement&) const = default;
};
const records::RecordDescription<PurposeSettlement>& describe(records::Tag<PurposeSettlement>);

// "success", "unclassified_failure", "dependency_store_corruption", "type_error", "syntax_error",
// "import_resolution_failure", "build_configuration_error", "test_failure", "lint_failure".
bool is_result_classification(std::string_view text);

// What the model is asked about: {command, exitCode (null when none), intent, runAppBuildStatus, status,
// terminal_response_bounded_lines}: the last 1500 lines of the run's output ("(empty)" when it has none).
struct TerminalCheckInput {
  std::string command;
  std::optional<int> exit_code;
  std::string intent;
  std::string run_app_build_status;
  std::string status;
  std::string bounded_lines;
};
const records::RecordDescription<TerminalCheckInput>& describe(records::Tag<TerminalCheckInput>);
TerminalCheckInput terminal_check_input(std::string_view command, const terminal::TerminalEvent& result);

// The settlement read from the reply; none unless the classification is one of the nine (exactly) and the
// command and the answer are not blank.
std::optional<PurposeSettlement> checked_purpose_settlement(PurposeSettlement settlement);

// "success" with no command and no answer: the settlement of a run that plainly succeeded.
PurposeSettlement default_purpose_settlement();

// A dev server that came up without a failed build; a verification that completed with exit code 0 and no
// build errors. Any other intent never plainly succeeds.
bool terminal_check_succeeded(const terminal::TerminalEvent& result);
// A dev server whose build failed; a verification that ended (failed, stopped, or completed without a zero
// exit) without located build errors. A run can be neither.
bool terminal_check_failed(const terminal::TerminalEvent& result);

// The receipt of a settled run: heading, intent, status, command and "Sought:", classification, "Found:".
std::string render_terminal_command_line(std::string_view command, const terminal::TerminalEvent& result,
                                         const PurposeSettlement& settlement);
// "Sought: ..." and "Found: ..." lines, each when not blank.
std::string render_settlement_lines(const PurposeSettlement& settlement);

}  // namespace quorvex::tools
