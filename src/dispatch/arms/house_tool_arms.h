#pragma once
// The synchronous house tools: a skill loaded for the turn, and the user's snippets stashed or searched.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

void run_skill_use(ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);
void run_snippets(ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
