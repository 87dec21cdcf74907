#pragma once
// The hooks the app's file operations tell their changes through (file_mutations.h), made from
// the application's tree generations, index locks and edit attribution: a change raises the tree
// generation, index writes run under the workspace's index lock, writes are attributed.

#include <memory>

#include "workspace/edit_attribution.h"
#include "workspace/file_mutations.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::workspace {

// The hooks share the three objects, so they may outlive the caller that made them.
WorkspaceChangeHooks make_workspace_change_hooks(std::shared_ptr<WorkspaceIndexLocks> locks,
                                                 std::shared_ptr<TreeGenerations> generations,
                                                 std::shared_ptr<EditAttribution> attribution);

}  // namespace quorvex::workspace
