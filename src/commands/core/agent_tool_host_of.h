#pragma once
// The agent tools' view of the application, taken from its managed state for one turn.

#include "agent/core/agent_tool_host.h"
#include "shell/app.h"

namespace quorvex::commands {

// Missing managed state leaves its member empty (the chat lanes: every tool call is refused; the
// terminal hosts: no terminal tools), as the dispatcher expects.
tools::AgentToolHost agent_tool_host(shell::App& app);

}  // namespace quorvex::commands
