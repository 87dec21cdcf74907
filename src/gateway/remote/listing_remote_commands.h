#pragma once
// list_dir (also named list_directories) and list_files: one folder level, or every file (and,
// beside them, every folder) of the workspace tree, of the folder a remote command names: the tree
// the desktop shows, without what its ignore rules leave out.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> list_dir_command(const RemoteRequest& request, const ListFolderRequest& asked);
runtime::Task<GatewayCommandResult> list_files_command(const RemoteRequest& request);

}  // namespace quorvex::gateway::remote
