#pragma once
// host_chat_turn_start, host_chat_turn_stop and host_turn_reply: the phone's side of a chat turn.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "records/command_request_records.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> host_chat_turn_start_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> host_chat_turn_stop_command(const RemoteRequest& request,
                                                                const TurnStopRequest& asked);
runtime::Task<GatewayCommandResult> host_turn_reply_command(const RemoteRequest& request,
                                                            const TurnReplyRequest& reply);

}  // namespace quorvex::gateway::remote
