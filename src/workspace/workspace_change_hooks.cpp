#include "workspace/workspace_change_hooks.h"

#include <utility>

#include "workspace/index_reindex.h"
#include "workspace/locked_index_jobs.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

WorkspaceChangeHooks make_workspace_change_hooks(std::shared_ptr<WorkspaceIndexLocks> locks,
                                                 std::shared_ptr<TreeGenerations> generations,
                                                 std::shared_ptr<EditAttribution> attribution) {
  WorkspaceChangeHooks hooks;
  hooks.note_write = [generations](const fs::path& root) { generations->note_write(root); };
  hooks.reindex_path = [locks](const fs::path& root, const fs::path& store, std::string_view path,
                               bool apply_ignore_rules) {
    return apply_ignore_rules ? reindex_path_locked(*locks, root, store, path)
                              : reindex_path_forced_locked(*locks, root, store, path);
  };
  hooks.remove_from_index = [locks](const fs::path& root, const fs::path& store, std::string_view path) {
    return locks->run_locked(root, [&] { return remove_workspace_path_from_index(root, store, path); });
  };
  hooks.move_in_index = [locks](const fs::path& root, const fs::path& store, std::string_view old_path,
                                std::string_view new_path) {
    return move_path_reindex_locked(*locks, root, store, old_path, root, new_path, false);
  };
  hooks.record_edit = [attribution](const fs::path& root, std::string_view path, EditWriterKind kind) {
    attribution->record_edit(root, path, kind);
  };
  return hooks;
}

}  // namespace quorvex::workspace
