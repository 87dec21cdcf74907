#include "workspace/workspace_change_hooks.h"

#include <utility>

#include "workspace/index_reindex.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

WorkspaceChangeHooks make_workspace_change_hooks(std::shared_ptr<WorkspaceIndexLocks> locks,
                                                 std::shared_ptr<TreeGenerations> generations,
                                                 std::shared_ptr<EditAttribution> attribution) {
  WorkspaceChangeHooks hooks;
  hooks.note_write = [generations](const fs::path& root) { generations->note_write(root); };
  hooks.reindex_path = [locks](const fs::path& root, const fs::path& store, const paths::RootedPath& path,
                               bool apply_ignore_rules) {
    return locks->run_locked(root, [&]() -> Status {
      auto indexed = reindex_workspace_path(root, store, path, !apply_ignore_rules);
      if (!indexed.ok()) return Err(indexed.error());
      return {};
    });
  };
  hooks.remove_from_index = [locks](const fs::path& root, const fs::path& store, const paths::RootedPath& path) {
    return locks->run_locked(root, [&] { return remove_workspace_path_from_index(root, store, path); });
  };
  // Both within one root: the old path leaves the index, then the new one is indexed with the
  // ignore rules skipped, under one hold of the lock.
  hooks.move_in_index = [locks](const fs::path& root, const fs::path& store, const paths::RootedPath& old_path,
                                const paths::RootedPath& new_path) {
    return locks->run_locked(root, [&]() -> Status {
      if (Status removed = remove_workspace_path_from_index(root, store, old_path); !removed.ok()) return removed;
      auto indexed = reindex_workspace_path(root, store, new_path, true);
      if (!indexed.ok()) return Err(indexed.error());
      return {};
    });
  };
  hooks.record_edit = [attribution](const fs::path& root, const paths::RootedPath& path, EditWriterKind kind) {
    attribution->record_edit(root, path, kind);
  };
  return hooks;
}

}  // namespace quorvex::workspace
