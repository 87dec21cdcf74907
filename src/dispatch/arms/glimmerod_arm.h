#pragma once
// The analysis tool: the chat's main folder analysed by the maker's analysis service, its blueprints deposited in the workspace.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_glimmerod_analyze(ToolRound& round, const tools::ToolCall& call,
                                          tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
