#pragma once
// The index writes of the app's file operations, the change handlers and the index command, each
// with the workspace's index lock held for its whole run (workspace_index_locks.h). A poisoned
// workspace lock answers kIndexLockFailed. Blocking: run them on the blocking pool or the change
// handler's thread.

#include <filesystem>
#include <string_view>

#include "support/result.h"
#include "workspace/index_build.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::workspace {

// reindex_workspace_path of one path, ignore rules applied (an ignored path leaves the index).
Status reindex_path_locked(WorkspaceIndexLocks& locks, const std::filesystem::path& root,
                           const std::filesystem::path& store, std::string_view path);

// The same with the ignore rules skipped: a path the user named is indexed even when ignored.
Status reindex_path_forced_locked(WorkspaceIndexLocks& locks, const std::filesystem::path& root,
                                  const std::filesystem::path& store, std::string_view path);

// Under the old root's lock: the old path leaves the index; then, when the new root is the same
// folder, the new path is indexed (with or without the ignore rules). A move into another
// workspace indexes the new path there separately (reindex_path_forced_locked).
Status move_path_reindex_locked(WorkspaceIndexLocks& locks, const std::filesystem::path& old_root,
                                const std::filesystem::path& store, std::string_view old_path,
                                const std::filesystem::path& new_root, std::string_view new_path,
                                bool apply_ignore_rules);

// The full rebuild: a store that cannot serve this root (unreadable, another schema, another
// root's build) is removed first; the indexable files are listed (on the locks' build threads),
// progress is told (0 of N, then after each file) and every file indexed in one transaction, which
// drops the rows of files that are gone; on any failure nothing of it is kept. A cancelled `stop`
// ends it between two files.
Status index_workspace_locked(WorkspaceIndexLocks& locks, const std::filesystem::path& root,
                              const std::filesystem::path& store, const IndexBuildProgress& progress = {},
                              const runtime::CancellationToken* stop = nullptr);

}  // namespace quorvex::workspace
