#pragma once
// vantor_host_chat_turn_cancel_tool: cancels one running tool call of a chat
// turn; handled by the invoke handler itself.

#include "shell/invoke_call.h"

namespace quorvex::commands {

// Reads `request` (HostChatTurnCancelToolRequest) and answers true when a
// running tool call was cancelled, false otherwise.
void host_chat_turn_cancel_tool(shell::InvokeCall& call);

}  // namespace quorvex::commands
