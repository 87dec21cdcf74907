#pragma once
// Helpers of the automatic verification after a turn's edits and of the preparation steps that run a
// check command in a terminal session: whether the finished command succeeded, the tail of its output
// fit for a report, and the address a running server published.

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "terminal/terminal_event.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// The status, trimmed and lower-cased in ASCII, is "completed" and no exit code other than 0 is set.
bool terminal_receipt_succeeded(const terminal::TerminalEvent& event);

// The last 48 lines (CR LF made LF), trimmed; over 2400 bytes, "…", a line break and the last 2398 bytes
// (cut forward to a character boundary), trimmed.
std::string output_tail(std::string_view output);

// The first detected address of the first result whose status ("terminalStatus" when present, else
// "status"; a string, trimmed, lower-cased) is "running" or "ready_background" and that has one; "" when
// none does.
std::string running_terminal_url(std::span<const ToolResult> results);

}  // namespace quorvex::tools
