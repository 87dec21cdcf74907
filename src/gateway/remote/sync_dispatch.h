#pragma once
// The synchronous remote commands: every type but the three long-running ones, answered in one
// call. Unknown types answer "Unknown command type: <type>".

#include <vector>

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "records/page_typescript.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

class InflightRegistry;

runtime::Task<GatewayCommandResult> dispatch_remote_command(const RemoteRequest& request, InflightRegistry& inflight);

// Every command type with the keys it reads of its payload beside the context (RemoteCommandContext), in
// the order of their names: what the page's requests are typed by.
std::vector<records::PageCommand> remote_command_requests();

}  // namespace quorvex::gateway::remote
