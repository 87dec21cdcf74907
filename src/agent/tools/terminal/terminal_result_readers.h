#pragma once
// Readers of a terminal tool result (a JSON object as the terminal tool writes it): the server address it
// published and whether its session still runs.

#include <string>

#include "support/json.h"

namespace quorvex::tools {

// The first string of "detectedUrls" that is not blank, trimmed; else the same from "detected_urls";
// else "".
std::string first_detected_url(const Json& result);

// The trimmed "terminalStatus" (or, when blank, "status") is "running", "detached", "ready_background" or
// "blocked_for_input".
bool is_terminal_still_live(const Json& result);

}  // namespace quorvex::tools
