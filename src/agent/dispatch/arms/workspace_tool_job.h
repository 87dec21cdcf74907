#pragma once
// The workspace tool executor (the read and the query of the chat's bound folders) run for an arm
// as one job on the blocking pool while the turn's task waits. A job that ends abnormally is a
// failure like the executor's own errors, with the text of what ended it.

#include <string>

#include "agent/dispatch/round/tool_round.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/tools/workspace/desktop_tool_output.h"

namespace quorvex::dispatch {

inline constexpr const char* kIndexLocksNotRegistered = "Workspace index locks are not registered.";

runtime::Task<Result<tools::DesktopToolOutput>> run_workspace_tool(ToolRound& round, std::string tool_name,
                                                                   Json arguments);

}  // namespace quorvex::dispatch
