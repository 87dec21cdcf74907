#pragma once
// desk_open_folder (also named desk_attach): the phone joins a chat the desktop has open, or opens a
// folder as the target window's desk; and list_recent_workspaces, the folders it may offer.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> desk_open_folder_command(const RemoteRequest& request,
                                                             const DeskFolderRequest& asked);
runtime::Task<GatewayCommandResult> list_recent_workspaces_command(const RemoteRequest& request);

}  // namespace quorvex::gateway::remote
