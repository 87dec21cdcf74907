#include "agent/workspace_tools/root_index.h"

#include <system_error>

#include "paths/brain_paths.h"
#include "workspace/index_build.h"

namespace quorvex::tools {

Result<RootIndex> open_root_index(const WorkspaceToolServices& services, const std::filesystem::path& root) {
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    return Err("Bound folder is not a directory: " + root.string());
  }
  auto brain = paths::workspace_brain_dir(services.app, root);
  if (!brain.ok()) return Err(brain.error());
  RootIndex index{*brain / std::string(paths::kIndexStoreFileName), root};
  if (!std::filesystem::exists(index.index_path, error)) {
    auto built = services.index_locks.run_locked(root, [&]() -> Status {
      return workspace::ensure_workspace_index(root, index.index_path, {}, services.index_locks.build_threads());
    });
    if (!built.ok()) return Err(built.error());
  }
  return index;
}

}  // namespace quorvex::tools
