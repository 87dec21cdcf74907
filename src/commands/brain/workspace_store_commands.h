#pragma once
// The window's commands over the stores of the workspace open in the calling window: whether the
// brain and index stores exist, wiping the workspace's brain folder, the two block lookups (the
// index keeps no block table, so they answer an empty list) and writing a debug file into the
// brain folder.

#include <string>
#include <vector>

#include "commands/requests/brain_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_workspace_brain_sqlite_exists
runtime::Task<void> workspace_brain_sqlite_exists(shell::InvokeCall call);
// vantor_workspace_blocks_sqlite_exists
runtime::Task<void> workspace_blocks_sqlite_exists(shell::InvokeCall call);
// vantor_reset_workspace_brain_cache
runtime::Task<void> reset_workspace_brain_cache(shell::InvokeCall call);
// vantor_fetch_workspace_blocks_by_ids
runtime::Task<void> fetch_workspace_blocks_by_ids(shell::InvokeCall call, std::vector<std::string> ids);
// vantor_fetch_workspace_blocks_by_paths
runtime::Task<void> fetch_workspace_blocks_by_paths(shell::InvokeCall call, std::vector<std::string> paths);
// vantor_write_workspace_brain_debug_file
runtime::Task<void> write_workspace_brain_debug_file(shell::InvokeCall call, DebugFileArgs args);

}  // namespace quorvex::commands
