#include "workspace/workspace_index_locks.h"

#include <algorithm>

#include "support/watch_key.h"

namespace quorvex::workspace {

WorkspaceIndexLocks::WorkspaceIndexLocks(std::size_t build_threads)
    : locks_("desktop workspace index lock registry"), build_threads_(std::max<std::size_t>(build_threads, 1)) {}

std::shared_ptr<WorkspaceIndexLock> WorkspaceIndexLocks::lock_for(const std::filesystem::path& root) {
  const std::string key = support::watch_key_for_path(root);
  auto locks = locks_.lock_or_fatal();
  std::shared_ptr<WorkspaceIndexLock>& lock = (*locks)[key];
  if (!lock) lock = std::make_shared<WorkspaceIndexLock>("workspace index lock of " + key);
  return lock;
}

}  // namespace quorvex::workspace
