// The per-workspace index locks: one lock per workspace key, writes of one workspace one at a
// time, and a lock left by a failing writer refused with the desktop state text.

#include "workspace/workspace_index_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvex::workspace {
namespace {

TEST(WorkspaceIndexLocks, OneLockPerWorkspaceKey) {
  WorkspaceIndexLocks locks;
  EXPECT_EQ(locks.lock_for("/ws"), locks.lock_for("/ws"));
  EXPECT_EQ(locks.lock_for("C:\\ws"), locks.lock_for("C:/ws"));
  EXPECT_NE(locks.lock_for("/ws"), locks.lock_for("/other"));
}

// Bounded: four threads, 200 runs each.
TEST(WorkspaceIndexLocks, RunsOfOneWorkspaceNeverOverlap) {
  WorkspaceIndexLocks locks;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Status ran = locks.run_locked("/ws", [&]() -> Status {
          if (inside.fetch_add(1) != 0) overlapped = true;
          std::this_thread::yield();
          inside.fetch_sub(1);
          return {};
        });
        EXPECT_TRUE(ran.ok());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
}

TEST(WorkspaceIndexLocks, APoisonedWorkspaceLockIsRefused) {
  WorkspaceIndexLocks locks;
  EXPECT_THROW((void)locks.run_locked("/ws", []() -> Status { throw std::runtime_error("writer failed"); }),
               std::runtime_error);
  bool ran = false;
  Status refused = locks.run_locked("/ws", [&]() -> Status {
    ran = true;
    return {};
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Internal desktop state lock failed.");
  EXPECT_FALSE(ran);
  EXPECT_TRUE(locks.run_locked("/other", [] { return Status(); }).ok());  // other workspaces go on
}

}  // namespace
}  // namespace quorvex::workspace
