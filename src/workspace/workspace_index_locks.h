#pragma once
// The per-workspace index locks. Every write to a workspace's index store (a one-path reindex, a
// move, a full rebuild) runs while that workspace's lock is held, so writes to one store run one at
// a time and writes to different workspaces in parallel. A lock is made on first use, keyed by the
// root as text with forward slashes (support/watch_key.h), and kept as long as the registry lives.
// The application owns one registry; whoever writes an index is handed it. It also carries how many
// threads a full build may use for its walk of the folder and its sort of the token index (the
// application sizes it to the machine).

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::workspace {

inline constexpr std::string_view kIndexLockFailed = "Internal desktop state lock failed.";

// Guards no data: holding it is the right to write the workspace's index.
struct IndexWriteRight {};
using WorkspaceIndexLock = NamedMutex<IndexWriteRight>;

class WorkspaceIndexLocks {
 public:
  explicit WorkspaceIndexLocks(std::size_t build_threads = 1);
  WorkspaceIndexLocks(const WorkspaceIndexLocks&) = delete;
  WorkspaceIndexLocks& operator=(const WorkspaceIndexLocks&) = delete;

  // Threads for a full build, at least 1.
  std::size_t build_threads() const { return build_threads_; }

  // The workspace's lock, made when missing. A poisoned registry is fatal
  // ("desktop workspace index lock registry").
  std::shared_ptr<WorkspaceIndexLock> lock_for(const std::filesystem::path& root);

  // Runs `work` (answering a Status) with the workspace's lock held; a poisoned workspace lock
  // answers kIndexLockFailed without running it.
  template <class Work>
  Status run_locked(const std::filesystem::path& root, Work&& work) {
    std::shared_ptr<WorkspaceIndexLock> lock = lock_for(root);
    auto held = lock->lock();
    if (!held.ok()) return Err(std::string(kIndexLockFailed));
    return work();
  }

 private:
  NamedMutex<std::map<std::string, std::shared_ptr<WorkspaceIndexLock>>> locks_;
  const std::size_t build_threads_;
};

}  // namespace quorvex::workspace
