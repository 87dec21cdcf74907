#pragma once
// What a terminal send or stop answers with: the session at the boundary the call ended on, as the
// members of the call's result and as its receipt's observation.

#include <string>
#include <string_view>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

struct TerminalControlResult {
  std::string terminal_verb;  // "send" or "stop"
  std::string session_id;
  std::string terminal_status;
  std::string command;       // left out of the result when empty
  std::string receipt_text;  // a send's text of the boundary; left out when empty
  bool operator==(const TerminalControlResult&) const = default;
};
const records::RecordDescription<TerminalControlResult>& describe(records::Tag<TerminalControlResult>);

// Adds {terminalVerb, sessionId, terminalStatus, command?, receiptText?} to the result's members; its
// answer the record and what the receipt reads of it (ChangeSummaryFacts), the same as read from them.
void put_terminal_control_result(ToolResult& result, const TerminalControlResult& record);

// What the receipt observes: {kind: the call's name, sessionId, terminalStatus, command (also when empty)}.
struct TerminalControlObservation {
  std::string kind;
  std::string session_id;
  std::string terminal_status;
  std::string command;
};
const records::RecordDescription<TerminalControlObservation>& describe(records::Tag<TerminalControlObservation>);
TerminalControlObservation terminal_control_observation(std::string_view call_name,
                                                        const TerminalControlResult& record);

}  // namespace quorvex::tools
