#pragma once
// The window's commands over the workspace open in it that keep in step with its disk: the tree
// generation a window polls to learn that its file tree changed, and the full rebuild of the
// workspace index (under the workspace's index lock, with progress events). The work runs on the
// blocking pool.

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_workspace_tree_generation: the workspace's tree generation (0 when it has none).
runtime::Task<void> workspace_tree_generation(shell::InvokeCall call);
// vantor_index_workspace_blocks: rebuilds the index; "vantor://workspace-index-progress" with
// `current` 0 once the files are known, then after each file. Answers null.
runtime::Task<void> index_workspace_blocks(shell::InvokeCall call);

}  // namespace quorvex::commands
