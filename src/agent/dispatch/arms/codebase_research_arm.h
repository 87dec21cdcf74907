#pragma once
// The codebase research tool: a question about the chat's workspace answered by research side calls over the index and
// the files. The hunt side call picks search keywords and paths, the workspace query and read run on the blocking pool,
// and the brief side call answers from what they found (else the raw evidence is the answer). The call runs under a
// token of its own, filed so the window can stop it alone; the side calls' traces and usage join the round when the
// call ends.

#include <span>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_codebase_research_call(tools::ToolRound& round, const tools::ToolCall& call,
                                               tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
