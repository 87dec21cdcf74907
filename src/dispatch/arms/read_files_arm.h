#pragma once
// The read-files tool: the chat's files inspected on the blocking pool, answered with their bodies and the paths read.

#include <span>

#include "dispatch/tool_round.h"
#include "runtime/runtime.h"
#include "tools/receipts/tool_round_output.h"
#include "tools/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_read_files(ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
