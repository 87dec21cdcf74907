#pragma once
// vantor_host_chat_turn_cancel_tool: cancels one running tool call of a chat
// turn; handled by the invoke handler itself.

#include "records/command_request_records.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Answers true when a running tool call was cancelled, false otherwise.
void host_chat_turn_cancel_tool(shell::InvokeCall& call, const records::HostChatTurnCancelToolRequest& request);

}  // namespace quorvex::commands
