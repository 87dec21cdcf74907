#pragma once
// The workspace tools (the read and the query of the chat's bound folders) run for an arm as one job
// on the blocking pool while the turn's task waits. A job that ends abnormally is a failure like the
// tools' own errors, with the text of what ended it.

#include <functional>
#include <string>

#include "agent/core/round/tool_round.h"
#include "agent/tools/workspace/desktop_tool_output.h"
#include "agent/tools/workspace/workspace_tool_services.h"
#include "lanes/chat_binding.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::dispatch {

inline constexpr const char* kIndexLocksNotRegistered = "Workspace index locks are not registered.";

// What runs on the blocking pool: a workspace tool given the round's services and the chat's binding.
using WorkspaceJob =
    std::function<Result<tools::DesktopToolOutput>(const tools::WorkspaceToolServices&, const lanes::ChatBinding&)>;

runtime::Task<Result<tools::DesktopToolOutput>> run_workspace_job(tools::ToolRound& round, WorkspaceJob job);

// The workspace tool executor's tool of that name, with the arguments as the model gave them.
runtime::Task<Result<tools::DesktopToolOutput>> run_workspace_tool(tools::ToolRound& round, std::string tool_name,
                                                                   Json arguments);

}  // namespace quorvex::dispatch
