#pragma once
// The terminal tools' own members of their tool results and receipts: the failure result of a
// terminal_run call that never reached an outcome, the failure result of terminal_send and
// terminal_stop, the observation a finished run's receipt carries, and the input of the
// blocked-input decision.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/core/tool_answer.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "agent/tools/terminal/terminal_tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

inline constexpr std::string_view kNoTerminalCoreForWindow = "No native terminal core for this window.";
inline constexpr std::string_view kTerminalRunNeedsCommand = "terminal.run requires a non-empty command.";
inline constexpr int kMaxBlockedDecisions = 2;

// The head with wireKind "terminal", then "command" (the call's command argument, trimmed; empty
// when absent), "error" (the message) and "terminalStatus" "failed". Its answer is the one a run's result
// is read in with (read_in_terminal_run_answer), of the members it wrote.
ToolResult build_terminal_failure_result(const ToolCall& call, std::string_view message);

// The head with wireKind "terminal_control", then "terminalVerb" ("stop" or "send") and "error". Its
// answer is the one a control's result is read in with (read_in_terminal_control_answer).
ToolResult build_terminal_control_failure_result(const ToolCall& call, std::string_view verb, std::string_view message);

// The answer a terminal run's result read in from JSON is given (ToolFamily::read_in_answer): the run's
// facts and what the change summary reads, each read of its members, with the views below the tools.
std::shared_ptr<const ToolAnswer> read_in_terminal_run_answer(const ToolResult& result);

// The same of a terminal control's result: what the change summary and the control's receipt read.
std::shared_ptr<const ToolAnswer> read_in_terminal_control_answer(const ToolResult& result);

// The observation of a finished run's receipt: kind (the record's name), command, terminalStatus,
// terminalIntent, sessionId, resultClassification, followupFixCommand, purposeSettlement,
// purposeAnswer (the summary), detectedUrls, stdinPolicy and spawnModality always; stdout and
// stderr when not empty; summary when not blank. Texts are copied unchanged.
struct TerminalReceiptFields {
  std::string kind;
  std::string command;
  std::string terminal_status;
  std::string terminal_intent;
  std::string session_id;
  std::string result_classification;
  std::string followup_fix_command;
  std::string purpose_settlement;
  std::string purpose_answer;
  std::vector<std::string> detected_urls;
  std::string stdin_policy;
  std::string spawn_modality;
  std::string stdout_text;
  std::string stderr_text;
  std::optional<std::string> summary;
};

const records::RecordDescription<TerminalReceiptFields>& describe(records::Tag<TerminalReceiptFields>);
TerminalReceiptFields build_terminal_receipt_fields(const TerminalToolResult& record);

// {"command", "status" (the event's), "recentOutput" (whole), "attempt" (1 or 2), "maxAttempts" 2}.
struct BlockedDecisionInput {
  std::string command;
  std::string status;
  std::string recent_output;
  int attempt = 1;
  int max_attempts = kMaxBlockedDecisions;
};

const records::RecordDescription<BlockedDecisionInput>& describe(records::Tag<BlockedDecisionInput>);
BlockedDecisionInput build_blocked_decision_input(std::string_view command, const TerminalEvent& event,
                                                  int attempt);

}  // namespace quorvex::tools
