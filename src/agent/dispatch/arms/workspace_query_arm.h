#pragma once
// The workspace query arm: a run of consecutive query calls answered by one lookup of the workspace
// index. Each call's arguments are read as the tool's input record; the run's named queries are
// merged (in call order, repeats dropped, case kept) into the first call's input
// (merged_query_input), the tool runs once on the blocking pool, and every call is answered from
// that one outcome, in order: its own result (its own named queries, else the first call's) and
// receipt, the receipts of the later calls marked `internalOnly` and `batchedInto` the first call's
// id. When the lookup found a single file and inspected it, the calls are answered as an inspection
// (wire kind "inspect", `inspectPaths`, `queryFold`). A failed lookup fails every call of the run
// with the same text.

#include <span>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

// Appends one result and one receipt per call of the run, in order.
runtime::Task<void> execute_inspect_tool(tools::ToolRound& round, std::span<const tools::ToolCall> calls,
                                         tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
