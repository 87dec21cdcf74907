#pragma once
// The terminal run tool: the command checked against the chat's bound folders (the shell path
// policy), run from the chat's shell folder (else its main folder) in the window's terminal and
// supervised until it settles. The folder its leading `cd` steps moved to becomes the chat's shell
// folder for the next run. Refusals and failures answer with the terminal failure result; a stop
// of the turn while it runs answers as a stopped call.

#include <span>

#include "agent/core/round/tool_round.h"
#include "runtime/runtime.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"

namespace quorvex::tools {

runtime::Task<void> run_terminal_run(tools::ToolRound& round, const tools::ToolCall& call,
                                     tools::ToolRoundOutput& output);

}  // namespace quorvex::tools
