#pragma once
// The whiteboard tool: the model's scenes drawn by the hosted scene service and mounted in the side panel.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> generate_whiteboard_scenes(ToolRound& round, const tools::ToolCall& call,
                                               tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
