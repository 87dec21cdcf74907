#pragma once
// Readers of terminal tool results (their members as the terminal tool writes them): the server address a
// run published and whether its session still runs.

#include <span>
#include <string>

#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// The first string of "detectedUrls" that is not blank, trimmed; else the same from "detected_urls";
// else "".
std::string first_detected_url(const Json& result);

// The trimmed "terminalStatus" (or, when blank, "status") is "running", "detached", "ready_background" or
// "blocked_for_input".
bool is_terminal_still_live(const Json& result);

// The first detected address of the first result whose status ("terminalStatus" when present, else
// "status"; a string, trimmed, lower-cased) is "running" or "ready_background" and that has one; "" when
// none does.
std::string running_terminal_url(std::span<const ToolResult> results);

}  // namespace quorvex::tools
