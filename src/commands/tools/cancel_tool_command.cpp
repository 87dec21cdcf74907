#include "commands/tools/cancel_tool_command.h"

#include "commands/respond.h"
#include "agent/core/round/tool_cancel_tokens.h"

namespace quorvex::commands {

void host_chat_turn_cancel_tool(shell::InvokeCall& call,
                                const records::HostChatTurnCancelToolRequest& request) {
  respond_command_result(
      call, Result<bool>(tools::cancel_registered_tool_call(request.thread_id, request.call_id)));
}

}  // namespace quorvex::commands
