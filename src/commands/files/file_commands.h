#pragma once
// The window's workspace file commands: reading, writing, creating folders,
// deleting, moving and listing inside a chat's bound folders (or an explicit
// folder), the file tree, and the review of the window's changes.

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> read_file(shell::InvokeCall call);
runtime::Task<void> read_files(shell::InvokeCall call);
runtime::Task<void> write_file(shell::InvokeCall call);
runtime::Task<void> create_folder(shell::InvokeCall call);
runtime::Task<void> delete_file(shell::InvokeCall call);
runtime::Task<void> move_path(shell::InvokeCall call);
runtime::Task<void> list_dir(shell::InvokeCall call);
runtime::Task<void> review_workspace_diffs(shell::InvokeCall call);
runtime::Task<void> build_file_tree(shell::InvokeCall call);

}  // namespace quorvex::commands
