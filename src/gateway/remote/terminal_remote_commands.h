#pragma once
// terminal_read, terminal_input and terminal_stop on a session of the target window's terminal.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> terminal_read_command(const RemoteRequest& request,
                                                          const TerminalSessionRequest& asked);
runtime::Task<GatewayCommandResult> terminal_input_command(const RemoteRequest& request,
                                                           const TerminalInputRequest& asked);
runtime::Task<GatewayCommandResult> terminal_stop_command(const RemoteRequest& request,
                                                          const TerminalSessionRequest& asked);

}  // namespace quorvex::gateway::remote
