#pragma once
// file_put, delete_file and read_files: the window's file operations on the folder a remote
// command names (remote_folder_scope), never outside it; file_change_check: whether file_put and
// delete_file would refuse a path whatever is written, asked before the user is asked to approve.

#include <cstddef>

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

// How many removed paths a folder delete names in its answer.
inline constexpr std::size_t kMaxRemovedPathsNamed = 200;

runtime::Task<GatewayCommandResult> file_change_check_command(const RemoteRequest& request,
                                                              const FilePathRequest& asked);
runtime::Task<GatewayCommandResult> file_put_command(const RemoteRequest& request, const FilePutRequest& put);
runtime::Task<GatewayCommandResult> delete_file_command(const RemoteRequest& request, const FilePathRequest& asked);
runtime::Task<GatewayCommandResult> read_files_command(const RemoteRequest& request, const ReadFilesRequest& asked);

}  // namespace quorvex::gateway::remote
