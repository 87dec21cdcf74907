#pragma once
// The answer of a tool whose arm is not part of the app yet: a refused result and an error receipt.

#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

void push_unbuilt_arm(const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
