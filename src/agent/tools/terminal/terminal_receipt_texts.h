#pragma once
// The receipt texts the model reads of terminal results: the receipt of a run (the text of a failed run
// is wire::terminal_receipt_text_or_error) and the short texts of terminal control. Each reads one
// result, as its record here or as its object; a member that is missing or of another JSON type counts
// as absent, and none of them fails.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// The receipt of a terminal run: its receipt text ("receiptText", else "receipt_text", trimmed; none
// when both are blank) unless the run seated files ("inspectSeats" or "deferredDepositBlocks"
// non-empty); then the non-blank change summaries of its seats (the run's own command, the files it
// seated, marked when among `seated_paths`) joined by a blank line, or none without a command seat or
// without anything to show.
std::optional<std::string> terminal_seat_receipt_text(const ToolResult& result,
                                                       const std::vector<std::string>& seated_paths);

// What the receipt of a terminal control call reads of its result: each text trimmed.
struct TerminalControlTexts {
  std::string verb;                // "terminalVerb"
  std::string terminal_status;     // "terminalStatus"
  std::string status;
  std::string command;
  std::string receipt_text;        // "receiptText"
  std::string snake_receipt_text;  // "receipt_text"
};
const records::RecordDescription<TerminalControlTexts>& describe(records::Tag<TerminalControlTexts>);

// The receipt of a terminal control call: "Stopped" with its status ("terminalStatus", else "status",
// default "stopped") and command for the verb "stop"; the receipt text, or "Sent" with the status and
// command when there are any, for "send"; none for any other verb.
std::optional<std::string> terminal_control_receipt_text(const TerminalControlTexts& result);

}  // namespace quorvex::tools
