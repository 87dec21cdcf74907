#pragma once
// The arguments the model gives the terminal tools: a run's `command` (with its `purpose` and
// `background`, which the run itself does not read), and the session a send writes to or a stop
// ends, with the send's `input`. Their descriptions yield the schemas the model is offered.
//
// The arguments are read loosely, as they always were, and never refused: a value that is not a
// text gives an empty command or input, and arguments that are not an object give the empty input
// (a run without a command is refused as one).

#include <string>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct TerminalRunInput {
  std::string command;  // trimmed
  std::string purpose;
  bool background = false;  // only the flag true counts
  bool operator==(const TerminalRunInput&) const = default;
};
const records::RecordDescription<TerminalRunInput>& describe(records::Tag<TerminalRunInput>);

// The session of a send or stop: `session_id`, else the spelling `sessionId` (not offered), each a
// text (trimmed) or a number (its whole part); "" names none (the only live session is meant).
struct TerminalStopInput {
  std::string session_id;
  bool operator==(const TerminalStopInput&) const = default;
};
const records::RecordDescription<TerminalStopInput>& describe(records::Tag<TerminalStopInput>);

struct TerminalSendInput {
  std::string session_id;
  std::string input;  // trimmed: a trailing line break is not sent
  bool operator==(const TerminalSendInput&) const = default;
};
const records::RecordDescription<TerminalSendInput>& describe(records::Tag<TerminalSendInput>);

TerminalRunInput read_terminal_run_input(const Json& arguments);
TerminalStopInput read_terminal_stop_input(const Json& arguments);
TerminalSendInput read_terminal_send_input(const Json& arguments);

// The argument schemas the model is offered.
Json terminal_run_schema();
Json terminal_send_schema();
Json terminal_stop_schema();

}  // namespace quorvex::tools
