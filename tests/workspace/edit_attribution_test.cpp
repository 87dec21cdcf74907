// Who last edited a workspace file, on a clock the test moves: the app's writes are recent for
// two seconds, outside changes go to the user unless the app wrote the path recently, moves carry
// the writer along.

#include "workspace/edit_attribution.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EditAttributionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(dir_.path()) / "ws";
    fs::create_directories(root_);
  }
  void advance(std::chrono::milliseconds by) { now_ += by; }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  std::chrono::steady_clock::time_point now_{};
  EditAttribution map_{[this] { return now_; }};
};

TEST(EditAttributionKeys, PathsRelativeToTheRoot) {
  const fs::path root = "/home/u/ws";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"src/a.ts", "/src/a.ts"},
      {"/src/a.ts", "/src/a.ts"},
      {"//src//a.ts", "/src/a.ts"},
      {"src\\win\\a.ts", "/src/win/a.ts"},
      {"/home/u/ws/src/a.ts", "/src/a.ts"},
      {"/home/u/ws/", "/"},
      {"/home/u/ws", "/"},
      {"src/./b/../a.ts", "/src/a.ts"},
      {"", "/"},
      {"/", "/"},
      {"../outside.txt", "/"},
      {"src/", "/src"},
      {"  src/a.ts\t", "/src/a.ts"},
      {" /home/u/ws/src/a.ts ", "/src/a.ts"},
      {"\\home\\u\\ws\\src\\a.ts", "/src/a.ts"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(attribution_path_key(root, path), key) << path;
}

TEST_F(EditAttributionTest, AppWritesAreRecentForTwoSeconds) {
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, "a.txt"));  // no entry for the workspace yet
  map_.record_edit(root_, "a.txt", EditWriterKind::Agent);
  EXPECT_TRUE(map_.was_recently_written_by_app(root_, "a.txt"));
  // The same file however the path is written, and through a root spelled with a trailing slash.
  EXPECT_TRUE(map_.was_recently_written_by_app(root_ / "", (root_ / "a.txt").string()));
  EXPECT_TRUE(map_.was_recently_written_by_app(root_, "/a.txt"));
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, "b.txt"));
  advance(1999ms);
  EXPECT_TRUE(map_.was_recently_written_by_app(root_, "a.txt"));
  advance(1ms);
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, "a.txt"));
  // The writer stays known after the write time is forgotten.
  EXPECT_FALSE(map_.last_edit_by_user(root_, "a.txt"));
}

TEST_F(EditAttributionTest, OutsideChangesGoToTheUserUnlessTheAppJustWrote) {
  map_.record_edit(root_, "agent.txt", EditWriterKind::Agent);
  map_.note_external_change(root_, "agent.txt");  // the watcher's report of the app's own write
  EXPECT_FALSE(map_.last_edit_by_user(root_, "agent.txt"));

  advance(3s);
  map_.note_external_change(root_, "agent.txt");  // an edit in another program later on
  EXPECT_TRUE(map_.last_edit_by_user(root_, "agent.txt"));
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, "agent.txt"));

  EXPECT_TRUE(map_.last_edit_by_user(root_, "never-seen.txt"));  // unknown counts as the user's
  map_.record_edit(root_, "user.txt", EditWriterKind::Human);
  EXPECT_TRUE(map_.last_edit_by_user(root_, "user.txt"));
  EXPECT_TRUE(map_.was_recently_written_by_app(root_, "user.txt"));  // a user save through the app
}

TEST_F(EditAttributionTest, MovesCarryTheWriterOnlyForARecentAppWrite) {
  map_.record_edit(root_, "old.txt", EditWriterKind::Agent);
  map_.record_edit(root_, "new.txt", EditWriterKind::Human);  // the app wrote the new path just now
  map_.move(root_, "old.txt", "new.txt");
  EXPECT_FALSE(map_.last_edit_by_user(root_, "new.txt"));  // took the old path's writer
  EXPECT_TRUE(map_.last_edit_by_user(root_, "old.txt"));   // the old record is gone
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, "old.txt"));

  map_.record_edit(root_, "a.txt", EditWriterKind::Agent);
  map_.move(root_, "a.txt", "b.txt");  // b.txt was not written by the app: the user moved it
  EXPECT_TRUE(map_.last_edit_by_user(root_, "b.txt"));

  // A key of the root itself does nothing.
  map_.record_edit(root_, "c.txt", EditWriterKind::Agent);
  map_.move(root_, "c.txt", "/");
  EXPECT_FALSE(map_.last_edit_by_user(root_, "c.txt"));
  map_.record_edit(root_, "", EditWriterKind::Agent);
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, ""));
}

TEST_F(EditAttributionTest, WorkspacesAreKeptApart) {
  const fs::path other = fs::canonical(dir_.path()) / "other";
  fs::create_directories(other);
  map_.record_edit(root_, "a.txt", EditWriterKind::Agent);
  EXPECT_FALSE(map_.was_recently_written_by_app(other, "a.txt"));
  EXPECT_TRUE(map_.last_edit_by_user(other, "a.txt"));
  // A link to the folder is the same workspace.
  fs::create_symlink(root_, dir_.path() / "link");
  EXPECT_TRUE(map_.was_recently_written_by_app(dir_.path() / "link", "a.txt"));
}

TEST_F(EditAttributionTest, ARootBoundThroughALinkMeetsPathsThroughTheFolderItself) {
  const fs::path link = fs::canonical(dir_.path()) / "ws-link";
  fs::create_symlink(root_, link);
  EXPECT_EQ(attribution_path_key(link, (root_ / "src" / "a.ts").string()), "/src/a.ts");
  // A write named by the real folder, seen by the watcher of the folder as bound.
  map_.record_edit(link, (root_ / "src" / "a.ts").string(), EditWriterKind::Agent);
  EXPECT_TRUE(map_.was_recently_written_by_app(link, "src/a.ts"));
  map_.note_external_change(link, "src/a.ts");
  EXPECT_FALSE(map_.last_edit_by_user(link, "src/a.ts"));
}

TEST_F(EditAttributionTest, AForgottenWorkspaceKnowsNothing) {
  const fs::path other = fs::canonical(dir_.path()) / "other";
  fs::create_directories(other);
  map_.record_edit(root_, "a.txt", EditWriterKind::Agent);
  map_.record_edit(other, "a.txt", EditWriterKind::Agent);
  map_.forget_workspace(root_ / "");
  EXPECT_TRUE(map_.last_edit_by_user(root_, "a.txt"));
  EXPECT_FALSE(map_.was_recently_written_by_app(root_, "a.txt"));
  EXPECT_FALSE(map_.last_edit_by_user(other, "a.txt"));  // other workspaces stay
  map_.forget_workspace(dir_.path() / "never-seen");      // nothing to forget
  map_.note_external_change(root_, "a.txt");              // the workspace starts afresh
  EXPECT_TRUE(map_.last_edit_by_user(root_, "a.txt"));
}

}  // namespace
}  // namespace quorvex::workspace
