#pragma once
// The calls of a reply to tools its request did not offer: a name the request's tools do not hold, or a
// tool the chat's mode hides. The model's account says so (the expansion's notes); the window gets a
// refused card for each, live and kept with the turn, so the user sees what was asked and that it was
// refused. Nothing here goes to the model.

#include <vector>

#include "agent/core/round/tool_receipt.h"
#include "agent/turn/rounds/expanded_tool_call.h"
#include "support/json.h"

namespace quorvex::host_turn {

// The calls the expansion left out because their tools were not offered, as calls the window paints
// (with no arguments), in the order they came.
std::vector<turn::ExpandedToolCall> unoffered_calls(const turn::ToolCallExpansion& expansion);

// One refused receipt per call the expansion left out because its tool was not offered; none when it
// left out no such call. The turn notes them settled, so its end does not take their cards away as
// paints that never ran.
std::vector<tools::ToolReceipt> unoffered_call_refusals(const turn::ToolCallExpansion& expansion);

}  // namespace quorvex::host_turn
