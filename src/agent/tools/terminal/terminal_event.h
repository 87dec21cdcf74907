#pragma once
// The state of a terminal session as its packets report it. Every report of a session (a
// boundary, its completion, a stop, a poll) travels as a packet: JSON text of an object whose
// "text" member is the result rendered for the agent and whose "boundary" member is the session's
// state, read here into a TerminalEvent.

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"
#include "terminal/terminal_event.h"

namespace quorvex::tools {

// The record a packet's "boundary" holds (written by the terminal core, terminal/terminal_event.h).
using terminal::TerminalEvent;
// One build error that a run_app session found in its output.
using RunAppBuildError = terminal::ParseErrorRecord;

// A build error read from JSON: a non-blank text `path` (kept trimmed) and a positive integer
// `line`; `kind` is its text, else "parse_error". None otherwise.
std::optional<RunAppBuildError> read_run_app_build_error(const Json& value);

// The event of a packet. Fails with "terminal packet parse: <reader error>" for text that is not
// JSON and "terminal packet missing boundary" when the top level is not an object or has no
// "boundary". A boundary that is not an object (null included) gives the all-default event; a
// member of the wrong type gives its field's default.
Result<TerminalEvent> parse_terminal_event(std::string_view packet);

}  // namespace quorvex::tools
