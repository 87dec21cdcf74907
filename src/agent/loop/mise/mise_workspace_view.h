#pragma once
// What the mise-en-place side call sees of the chat's folders: the workspace map of the main folder
// and of each attached folder under its "ATTACHED FOLDER: <name> (<access>)" header, their FOLDER
// TREE blocks, and whether any of them holds a file the AI file policy lets through. The maps rank
// their likely relevant files for the user's message, then the last assistant reply. Blocking: run
// on the blocking pool. A chat without folders, or whose folders cannot be read, sees nothing.

#include <string_view>

#include "agent/core/agent_tool_host.h"
#include "agent/loop/mise/mise_prompt.h"

namespace quorvex::host_turn {

MiseWorkspaceView read_mise_workspace_view(const tools::AgentToolHost& host, std::string_view thread_id,
                                           std::string_view user_text, std::string_view assistant_text);

}  // namespace quorvex::host_turn
