#pragma once
// list_dir (also named list_directories) and list_files: one folder level, or every file of the
// workspace tree, of the folder a remote command names.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> list_dir_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> list_files_command(const RemoteRequest& request);

}  // namespace quorvex::gateway::remote
