// The index writes that run under the workspace's index lock: one path with and without the
// ignore rules, a move within one workspace and out of it, and the full rebuild with its progress.

#include "workspace/locked_index_jobs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "workspace/index_test_support.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

class LockedIndexJobs : public IndexedFolderTest {
 protected:
  Texts stored_paths(const fs::path& store) {
    auto db = open_existing(store);
    return column(db, "SELECT path FROM workspace_source_files ORDER BY path");
  }
  Texts stored_paths() { return stored_paths(store_); }

  WorkspaceIndexLocks locks_;
};

TEST_F(LockedIndexJobs, OnePathWithAndWithoutTheIgnoreRules) {
  put(root_ / ".gitignore", "gen/\n");
  put(root_ / "src/a.ts", "a\n");
  put(root_ / "gen/out.ts", "o\n");
  ASSERT_TRUE(reindex_path_locked(locks_, root_, store_, "src/a.ts").ok());
  ASSERT_TRUE(reindex_path_locked(locks_, root_, store_, "gen/out.ts").ok());
  EXPECT_EQ(stored_paths(), Texts{"/src/a.ts"});
  ASSERT_TRUE(reindex_path_forced_locked(locks_, root_, store_, "gen/out.ts").ok());
  EXPECT_EQ(stored_paths(), (Texts{"/gen/out.ts", "/src/a.ts"}));
  // A vanished path leaves the index.
  fs::remove(root_ / "src/a.ts");
  ASSERT_TRUE(reindex_path_locked(locks_, root_, store_, "src/a.ts").ok());
  EXPECT_EQ(stored_paths(), Texts{"/gen/out.ts"});
}

TEST_F(LockedIndexJobs, MovesWithinAndOutOfTheWorkspace) {
  put(root_ / "src/a.ts", "a\n");
  build();
  fs::rename(root_ / "src", root_ / "lib");
  ASSERT_TRUE(move_path_reindex_locked(locks_, root_, store_, "src", root_, "lib", false).ok());
  EXPECT_EQ(stored_paths(), Texts{"/lib/a.ts"});

  // Into another workspace: only removed here; the other workspace indexes it on its own.
  const fs::path other = dir_.path() / "other";
  fs::create_directories(other);
  fs::rename(root_ / "lib", other / "lib");
  ASSERT_TRUE(move_path_reindex_locked(locks_, root_, store_, "lib", other, "lib", false).ok());
  EXPECT_EQ(stored_paths(), Texts{});
}

TEST_F(LockedIndexJobs, FullRebuildReportsProgressAndReplacesAnUnreadableStore) {
  put(root_ / "a.ts", "a\n");
  put(root_ / "b/c.ts", "c\n");
  put(root_ / "node_modules/x/index.js", "x\n");
  fs::create_directories(store_.parent_path());
  put(store_, std::string(4096, 'x'));  // not a database
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  Status built = index_workspace_locked(locks_, root_, store_, [&](std::uint64_t done, std::uint64_t total) {
    told.emplace_back(done, total);
  });
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(told, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 2}, {1, 2}, {2, 2}}));
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/b/c.ts"}));

  // A second rebuild drops the rows of files that went away.
  fs::remove(root_ / "a.ts");
  ASSERT_TRUE(index_workspace_locked(locks_, root_, store_).ok());
  EXPECT_EQ(stored_paths(), Texts{"/b/c.ts"});
}

TEST_F(LockedIndexJobs, APoisonedWorkspaceLockRefusesEveryJob) {
  put(root_ / "a.ts", "a\n");
  EXPECT_THROW((void)locks_.run_locked(root_, []() -> Status { throw std::runtime_error("failed"); }),
               std::runtime_error);
  const std::string refused = "Internal desktop state lock failed.";
  EXPECT_EQ(reindex_path_locked(locks_, root_, store_, "a.ts").error(), refused);
  EXPECT_EQ(reindex_path_forced_locked(locks_, root_, store_, "a.ts").error(), refused);
  EXPECT_EQ(move_path_reindex_locked(locks_, root_, store_, "a.ts", root_, "b.ts", true).error(), refused);
  EXPECT_EQ(index_workspace_locked(locks_, root_, store_).error(), refused);
  EXPECT_FALSE(fs::exists(store_));
}

}  // namespace
}  // namespace quorvex::workspace
