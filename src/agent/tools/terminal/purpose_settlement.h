#pragma once
// Settling what a terminal run of the agent came to. A run that plainly succeeded gets the default
// settlement; for a failed one the terminal tool asks a model what the output means. These are the pieces
// around that question: its input object, the reading of its reply, the two predicates that tell plain
// success and plain failure apart, and the receipt lines of a settled run.

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "terminal/terminal_event.h"

namespace quorvex::tools {

// What a run came to, as the model settled it.
struct PurposeSettlement {
  std::string result_classification;  // one of the nine classifications
  std::string sanitized_command;      // the clean core command: what was sought
  std::string answer;                 // the substance of the result the agent acts on: what was found
  bool operator==(const PurposeSettlement&) const = default;
};

// "success", "unclassified_failure", "dependency_store_corruption", "type_error", "syntax_error",
// "import_resolution_failure", "build_configuration_error", "test_failure", "lint_failure".
bool is_result_classification(std::string_view text);

// {command, exitCode, intent, runAppBuildStatus, status, terminal_response_bounded_lines}: the last 1500
// lines of the run's output ("(empty)" when it has none).
Json terminal_check_input(std::string_view command, const terminal::TerminalEvent& result);

// The reply's three members trimmed; none unless the classification is one of the nine (exactly) and the
// command and the answer are not blank.
std::optional<PurposeSettlement> parse_purpose_settlement(const Json& reply);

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
