#pragma once
// The agent browser tools.

#include <span>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> execute_browser_action(tools::ToolRound& round, const tools::ToolCall& call,
                                           tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
