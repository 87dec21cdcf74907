#pragma once
// The workspace query arm: a run of consecutive query calls answered by one lookup of the workspace index.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

// Appends one result and one receipt per call of the run, in order.
runtime::Task<void> execute_inspect_tool(ToolRound& round, std::span<const tools::ToolCall> calls,
                                         tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
