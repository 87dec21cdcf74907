#pragma once
// File mutations of a round: each edit of an existing file waits for the user's approval (unless the turn skips approvals), then is applied and recorded.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

// Appends exactly one result and one receipt per call of the batch, in batch order.
runtime::Task<void> apply_mutation_with_approval(ToolRound& round, std::span<const tools::ToolCall> batch,
                                                 tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
