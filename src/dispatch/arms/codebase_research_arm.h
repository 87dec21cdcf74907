#pragma once
// The codebase research tool: a question about the chat's workspace answered by research side calls over the index and the files.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_codebase_research_call(ToolRound& round, const tools::ToolCall& call,
                                               tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
