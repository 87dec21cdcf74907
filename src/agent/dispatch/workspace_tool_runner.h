#pragma once
// The workspace tools a codebase research runs (the workspace search and the multi-file read), run for the
// round's chat on the blocking pool through the workspace executor.

#include "agent/core/round/tool_round.h"

namespace quorvex::dispatch {

// Each run fails with "The chat has no folder bind." when the round's chat has no folder, and with the
// executor's error (or the exception it threw) otherwise.
tools::WorkspaceToolRunner workspace_tools_of(const tools::ToolRound& round);

}  // namespace quorvex::dispatch
