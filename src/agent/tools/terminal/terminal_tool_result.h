#pragma once
// What a terminal.run tool call leaves behind: the call's identity, the command, the session's
// final state, the texts written for the model and the purpose settlement. The dispatcher turns
// it into the call's tool result, which keeps it as its answer with the views the readers after the
// arm ask for: what the result says of its session (TerminalResultFacts) and what the change summary
// reads of it (ChangeSummaryFacts), each the same as read from the members written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"
#include "support/json.h"

namespace quorvex::tools {

struct TerminalToolResult {
  std::string id;                          // the call id
  std::string name;                        // the tool name: "terminal.run"
  std::string transport_tool_call_id;      // the provider's id of the call
  std::string wire_kind;                   // "terminal"
  std::string command;                     // the command that ran
  std::string terminal_status;             // the session's status, or one the builder set
  std::string terminal_reason;             // the session's reason, or one the builder set
  std::string cwd;                         // the working folder
  std::string session_id;                  // empty when no session ran
  std::vector<std::string> detected_urls;  // URLs seen in the output
  std::vector<std::string> inspect_seats;  // file paths to seat for the next request
  std::string stdin_policy;
  std::string spawn_modality;
  std::string run_app_build_status;
  std::string terminal_intent;
  std::string stderr_text;      // "stderr"
  bool live = false;            // running, detached, ready_background or blocked_for_input
  std::string emitted_command;  // the command as the model wrote it
  std::optional<std::uint32_t> pid;
  std::optional<std::int64_t> exit_code;
  std::string receipt_text;  // the text written for the model about the run
  std::string stdout_text;   // "stdout": the clipped output, when the record carries it
  std::string error;
  std::string result_classification;  // a purpose settlement class, "condensed", "cannot_complete"
  std::string followup_fix_command;
  std::string purpose_settlement;     // the settlement as text
  std::string summary;                // a short answer about the run
  bool architecture_settled = false;  // settled without running a process
  bool operator==(const TerminalToolResult&) const = default;
};

// The tool result of `call` (its head the call's, its wire kind the record's). Its seats are the paths it
// wants seated (asked_path_seats; written as "inspectSeats"). Its members: always the
// command, status, reason, cwd, sessionId, detectedUrls, stdinPolicy, spawnModality, runAppBuildStatus,
// terminalIntent, stderr and live. emittedCommand when not blank and not the command; pid and
// exitCode when known; receiptText, resultClassification, followupFixCommand, purposeSettlement
// and summary when not blank; stdout and error when not empty; architectureSettled only when true.
// Its answer holds the record and its two views.
ToolResult terminal_run_result(const ToolCall& call, const TerminalToolResult& record);

// The views of a run's record, as read from the members terminal_run_result writes of it.
TerminalResultFacts terminal_result_facts(const TerminalToolResult& record);
ChangeSummaryFacts terminal_summary_facts(const TerminalToolResult& record);

}  // namespace quorvex::tools
