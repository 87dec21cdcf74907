// The private folders and files of the application's own folders: made with modes 0700 and 0600
// whatever the umask, and tightened when an older version left them open.

#include "support/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;
using testing::read_text;
using testing::write_text;

// Runs with a umask that takes nothing away, as a user's shell may set it.
class PrivateFiles : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ::umask(0); }
  void TearDown() override { ::umask(saved_); }

  testing::TempDir dir_;
  mode_t saved_ = 022;
};

TEST_F(PrivateFiles, FoldersAreMadePrivateWithEveryMissingParent) {
  const fs::path folder = dir_.path() / "a" / "b" / "c";
  ASSERT_TRUE(ensure_private_folder(folder).ok());
  for (const fs::path& made : {dir_.path() / "a", dir_.path() / "a" / "b", folder}) {
    EXPECT_EQ(mode_of(made), 0700u) << made;
  }
  // An existing folder of an older version is tightened; its existing parents are left as they are.
  const fs::path old = dir_.path() / "old" / "inner";
  fs::create_directories(old);
  ::chmod((dir_.path() / "old").c_str(), 0755);
  ::chmod(old.c_str(), 0777);
  ASSERT_TRUE(ensure_private_folder(old).ok());
  EXPECT_EQ(mode_of(old), 0700u);
  EXPECT_EQ(mode_of(dir_.path() / "old"), 0755u);
  // Tightening takes bits away, never gives the owner more: a read-only folder stays read-only.
  ::chmod(old.c_str(), 0555);
  ASSERT_TRUE(ensure_private_folder(old).ok());
  EXPECT_EQ(mode_of(old), 0500u);
  ::chmod(old.c_str(), 0700);

  write_text(dir_.path() / "file", "x");
  EXPECT_FALSE(ensure_private_folder(dir_.path() / "file").ok());
  EXPECT_FALSE(ensure_private_folder(dir_.path() / "file" / "below").ok());
  // A link to a folder is followed: the folder it names is tightened. A link to a file names no folder.
  const fs::path target = dir_.path() / "target";
  fs::create_directories(target);
  ::chmod(target.c_str(), 0777);
  fs::create_directory_symlink(target, dir_.path() / "link");
  ASSERT_TRUE(ensure_private_folder(dir_.path() / "link").ok());
  EXPECT_EQ(mode_of(target), 0700u);
  fs::create_symlink(dir_.path() / "file", dir_.path() / "file-link");
  EXPECT_FALSE(ensure_private_folder(dir_.path() / "file-link").ok());
}

TEST_F(PrivateFiles, FilesAreWrittenPrivateAndOldOnesTightened) {
  const fs::path file = dir_.path() / "store" / "list.json";
  ASSERT_TRUE(write_private_file(file, "[]").ok());
  EXPECT_EQ(read_text(file), "[]");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);

  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(write_private_file(file, "[1]").ok());
  EXPECT_EQ(mode_of(file), 0600u);

  ::chmod(file.c_str(), 0664);
  ASSERT_TRUE(tighten_private_file(file).ok());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_TRUE(tighten_private_file(dir_.path() / "missing").ok());
  EXPECT_TRUE(tighten_private_folder(dir_.path() / "missing").ok());
  // A link is not followed: what it points at is not the application's.
  const fs::path target = dir_.path() / "elsewhere.txt";
  write_text(target, "t");
  ::chmod(target.c_str(), 0644);
  fs::create_symlink(target, dir_.path() / "link");
  ASSERT_TRUE(tighten_private_file(dir_.path() / "link").ok());
  EXPECT_EQ(mode_of(target), 0644u);
}

TEST_F(PrivateFiles, AppendsGoToAPrivateFileAndNeverThroughALink) {
  const fs::path file = dir_.path() / "journal" / "lines.txt";
  ASSERT_TRUE(append_private_file(file, "one\n").ok());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  ASSERT_TRUE(append_private_file(file, "two\n").ok());
  EXPECT_EQ(read_text(file), "one\ntwo\n");
  // A file an older version left open is tightened before it grows.
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(append_private_file(file, "three\n").ok());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_text(file), "one\ntwo\nthree\n");
  // A link in the file's place is refused, and what it points at is left as it was.
  const fs::path target = dir_.path() / "elsewhere.txt";
  write_text(target, "t");
  fs::create_symlink(target, file.parent_path() / "link.txt");
  EXPECT_FALSE(append_private_file(file.parent_path() / "link.txt", "x").ok());
  EXPECT_EQ(read_text(target), "t");
}

TEST_F(PrivateFiles, AFileAnotherLibraryOpensIsPreparedPrivate) {
  const fs::path file = dir_.path() / "store.sqlite";
  ASSERT_TRUE(prepare_private_file(file).ok());
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(mode_of(file), 0600u);
  // An existing file keeps its bytes and loses the others' bits.
  write_text(file, "kept");
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(prepare_private_file(file).ok());
  EXPECT_EQ(read_text(file), "kept");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_FALSE(prepare_private_file(dir_.path() / "no-folder" / "store.sqlite").ok());
}

}  // namespace
}  // namespace quorvex
