// Folder copies, and the watch key of a path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/copy_dir.h"
#include "support/watch_key.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::support {
namespace {

namespace fs = std::filesystem;

TEST(CopyDir, CopiesTheTreeAndSkipsLinks) {
  testing::TempDir dir;
  const fs::path source = dir.path() / "src";
  fs::create_directories(source / "sub" / "deeper");
  std::ofstream(source / "a.txt") << "A";
  std::ofstream(source / "sub" / "deeper" / "b.txt") << "B";
  fs::create_symlink(source / "a.txt", source / "link");
  fs::create_directories(dir.path() / "out");
  std::ofstream(dir.path() / "out" / "a.txt") << "old";

  ASSERT_TRUE(copy_dir_recursive(source, dir.path() / "out").ok());
  EXPECT_EQ(testing::read_text(dir.path() / "out" / "a.txt"), "A");
  EXPECT_EQ(testing::read_text(dir.path() / "out" / "sub" / "deeper" / "b.txt"), "B");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "out" / "link")));
  EXPECT_FALSE(copy_dir_recursive(dir.path() / "missing", dir.path() / "out2").ok());
}

TEST(WatchKey, UsesForwardSlashes) { EXPECT_EQ(watch_key_for_path("C:\\work\\app"), "C:/work/app"); }

}  // namespace
}  // namespace quorvex::support
