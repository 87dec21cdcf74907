#pragma once
// Helpers of the automatic verification after a turn's edits and of the preparation steps that run a
// check command in a terminal session: whether the finished command succeeded, the tail of its output
// fit for a report, and the address a running server published.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "terminal/terminal_event.h"

namespace quorvex::tools {

// The status, trimmed and lower-cased in ASCII, is "completed" and no exit code other than 0 is set.
bool terminal_receipt_succeeded(const terminal::TerminalEvent& event);

// The last 48 lines (CR LF made LF), trimmed; over 2400 bytes, "…", a line break and the last 2398 bytes
// (cut forward to a character boundary), trimmed.
std::string output_tail(std::string_view output);

}  // namespace quorvex::tools
