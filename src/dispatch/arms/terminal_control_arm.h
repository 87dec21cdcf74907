#pragma once
// Terminal control: input sent to one of the chat's live sessions, or the session stopped.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> execute_terminal_control(ToolRound& round, const tools::ToolCall& call,
                                             tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
