#include "workspace/locked_index_jobs.h"

#include <system_error>

#include "workspace/index_reindex.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

Status reindex(const fs::path& root, const fs::path& store, std::string_view path, bool apply_ignore_rules) {
  auto indexed = reindex_workspace_path(root, store, path, !apply_ignore_rules);
  if (!indexed.ok()) return Err(indexed.error());
  return {};
}

bool same_folder(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code error;
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

}  // namespace

Status reindex_path_locked(WorkspaceIndexLocks& locks, const fs::path& root, const fs::path& store,
                           std::string_view path) {
  return locks.run_locked(root, [&] { return reindex(root, store, path, true); });
}

Status reindex_path_forced_locked(WorkspaceIndexLocks& locks, const fs::path& root, const fs::path& store,
                                  std::string_view path) {
  return locks.run_locked(root, [&] { return reindex(root, store, path, false); });
}

Status move_path_reindex_locked(WorkspaceIndexLocks& locks, const fs::path& old_root, const fs::path& store,
                                std::string_view old_path, const fs::path& new_root,
                                std::string_view new_path, bool apply_ignore_rules) {
  return locks.run_locked(old_root, [&]() -> Status {
    if (Status removed = remove_workspace_path_from_index(old_root, store, old_path); !removed.ok())
      return removed;
    if (!same_folder(old_root, new_root)) return {};
    return reindex(old_root, store, new_path, apply_ignore_rules);
  });
}

Status index_workspace_locked(WorkspaceIndexLocks& locks, const fs::path& root, const fs::path& store,
                              const IndexBuildProgress& progress, const runtime::CancellationToken* stop) {
  return locks.run_locked(root, [&]() -> Status {
    if (Status discarded = discard_stale_store(root, store); !discarded.ok()) return discarded;
    auto files = collect_indexable_files(root, root, locks.build_threads());
    if (!files.ok()) return Err(files.error());
    return build_workspace_index(root, store, *files, progress, stop);
  });
}

}  // namespace quorvex::workspace
