#pragma once
// The workspace tools (the read and the query of the chat's bound folders) run for an arm as one job
// on the blocking pool while the turn's task waits. A job that ends abnormally is a failure like the
// tools' own errors, with the text of what ended it.

#include <functional>

#include "agent/core/round/tool_round.h"
#include "agent/workspace_tools/desktop_tool_output.h"
#include "agent/workspace_tools/workspace_tool_services.h"
#include "lanes/chat_binding.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr const char* kIndexLocksNotRegistered = "Workspace index locks are not registered.";

// What runs on the blocking pool: a workspace tool given the round's services and the chat's binding.
using WorkspaceJob =
    std::function<Result<DesktopToolOutput>(const WorkspaceToolServices&, const lanes::ChatBinding&)>;

runtime::Task<Result<DesktopToolOutput>> run_workspace_job(ToolRound& round, WorkspaceJob job);

}  // namespace quorvex::tools
