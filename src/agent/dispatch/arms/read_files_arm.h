#pragma once
// The read-files tool: the named files of the chat's bound folders inspected by the workspace tool
// executor on the blocking pool. The tool result lists the paths read (`inspectPaths`, from the
// arguments, else from what the read found); the receipt carries the executor's text and its
// observation. A failed read (a path that escapes the folders, an index or read error, a job that
// ended abnormally) is the call's failure result and error receipt.

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::dispatch {

runtime::Task<void> run_read_files(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output);

}  // namespace quorvex::dispatch
