#pragma once
// The synchronous remote commands: every type but the three long-running ones, answered in one
// call. Unknown types answer "Unknown command type: <type>".

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

class InflightRegistry;

runtime::Task<GatewayCommandResult> dispatch_remote_command(const RemoteRequest& request, InflightRegistry& inflight);

}  // namespace quorvex::gateway::remote
