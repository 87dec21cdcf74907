#include "commands/tools/cancel_tool_command.h"

#include "agent/start/turn_starter.h"
#include "commands/core/respond.h"

namespace quorvex::commands {

void host_chat_turn_cancel_tool(shell::InvokeCall& call,
                                const records::HostChatTurnCancelToolRequest& request) {
  respond_command_result(call,
                         Result<bool>(start::TurnStarter::cancel_tool(request.thread_id, request.call_id)));
}

}  // namespace quorvex::commands
