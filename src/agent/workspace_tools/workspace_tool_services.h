#pragma once
// What the workspace tools need of the application: its folders (to find each
// workspace's brain folder and AI file policy), the workspace index locks
// (every index write holds the workspace's lock) and the concern snapshots that
// the ranked lookups keep between calls.

#include "ports/app_paths.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::tools {

struct WorkspaceToolServices {
  const ports::AppPaths& app;
  workspace::WorkspaceIndexLocks& index_locks;
  workspace::ConcernSnapshotCache& concern_snapshots;
  workspace::AiFilePolicyMemory* policies = nullptr;  // the folders' last readable policies; may be null
};

}  // namespace quorvex::tools
