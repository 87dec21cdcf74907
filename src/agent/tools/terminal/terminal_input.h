#pragma once
// The arguments the model gives the terminal tools: a run's `command` (with its `purpose`, which the run
// itself does not read, and `background`, which keeps it running after its round), and the session a send writes to or a stop
// ends, with the send's `input`. Each description also yields the schema the model is offered.
//
// The arguments are read loosely (read_tool_input_or_empty), as they always were, and never refused: a value that is not a
// text gives an empty command or input, and arguments that are not an object give the empty input
// (a run without a command is refused as one).

#include <string>

#include "records/description.h"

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
  std::string camel_session_id;  // `sessionId`
  bool operator==(const TerminalStopInput&) const = default;
};
const records::RecordDescription<TerminalStopInput>& describe(records::Tag<TerminalStopInput>);

struct TerminalSendInput {
  std::string session_id;
  std::string camel_session_id;  // `sessionId`
  std::string input;  // trimmed: a trailing line break is not sent
  bool operator==(const TerminalSendInput&) const = default;
};
const records::RecordDescription<TerminalSendInput>& describe(records::Tag<TerminalSendInput>);

// The session a send or stop names: `session_id`, else `sessionId`; "" for none.
std::string named_session(const TerminalStopInput& input);
std::string named_session(const TerminalSendInput& input);

}  // namespace quorvex::tools
