#pragma once
// Terminal control: `terminal_send` writes input to one of the chat's live sessions and waits for
// its next boundary; `terminal_stop` stops one (every other name that reaches the arm sends). The
// session is named by `session_id` (or `sessionId`): a session id, a TERMINAL STATUS board slot
// ("2", "slot 2"), or nothing when exactly one session is live. Only the chat's own live sessions
// count, in id order, without the program's own dependency repairs. Each call ends as one result
// and one receipt: the session's id, status and command at the boundary (and, for a send, the
// receipt text of that boundary), or the failure result and error receipt with the text of what
// went wrong (no terminal for the window, no such session, the write or stop refused). The host's
// work runs on the blocking pool; between the polls of a send the turn's task waits on a timer.

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools {

runtime::Task<void> execute_terminal_control(tools::ToolRound& round, const tools::ToolCall& call,
                                             tools::ToolRoundOutput& output);

}  // namespace quorvex::tools
