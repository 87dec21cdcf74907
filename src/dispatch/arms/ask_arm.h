#pragma once
// Asking the user: the questions go to the turn's window (or, for a Roduzazed turn, end the turn with them) and the answers come back as the tool result.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> ask_user_question(ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
