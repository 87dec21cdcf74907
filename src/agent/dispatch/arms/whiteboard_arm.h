#pragma once
// The whiteboard tool: the model's one to eight scenes posted, with the turn's OpenRouter key, to the
// hosted scene service ({openRouterKey, scenes}; its address is a setting, and without one the call
// says the service is not configured), and the scene script it draws mounted in the window's side
// panel through the receipt's observation. An image-safety refusal of the service ends as done and
// retryable, so the model can try a simpler drawing. Waits at most 180 seconds for the service.

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> generate_whiteboard_scenes(tools::ToolRound& round, const tools::ToolCall& call,
                                               tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
