#pragma once
// Refreshes the terminal entries of a tool round's results from the live sessions: after a
// round, each entry whose wireKind is "terminal" gets the current state of its session (found by
// its id, or by its command within the chat when it has none) written over its terminal members.
// Entries whose session is gone or has nothing to report stay as they are; nothing fails.

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "agent/tools/terminal/terminal_event.h"
#include "agent/core/window_terminal_hosts.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

// `results` are a round's tool results, changed in place. Does nothing for an absent or blank window
// label, a blank chat id or a window without sessions.
// Blocking (it asks the terminal host): run it on the blocking pool.
void stamp_native_terminal_state(WindowTerminalHosts& hosts, const std::optional<std::string>& window_label,
                                 const std::string& chat_id, std::vector<ToolResult>& results);

// The members written from one session's run result into one result's members.
void stamp_terminal_entry(Json& entry, const TerminalEvent& event);

}  // namespace quorvex::tools
