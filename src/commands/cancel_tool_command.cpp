#include "commands/cancel_tool_command.h"

#include "commands/args.h"
#include "commands/respond.h"
#include "commands/tool_cancel_tokens.h"
#include "records/command_request_records.h"

namespace quorvex::commands {

void host_chat_turn_cancel_tool(shell::InvokeCall& call) {
  auto request = read_arg<records::HostChatTurnCancelToolRequest>(call, "request");
  if (!request.ok()) {
    call.responder.reject_message(request.error());
    return;
  }
  respond_command_result(call, Result<bool>(cancel_tool_call(request->thread_id, request->call_id)));
}

}  // namespace quorvex::commands
