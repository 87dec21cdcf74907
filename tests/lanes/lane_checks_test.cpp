#include "lanes/lane_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace quorvex::lanes {
namespace {

TEST(LaneChecks, RequireTrimsAndRefusesBlank) {
  EXPECT_EQ(require_chat_id("  thread-1 \t").value(), "thread-1");
  EXPECT_EQ(require_chat_id(" \n ").error(), "Chat id is required.");
  EXPECT_EQ(require_folder_path(" /src/a ").value(), "/src/a");
  EXPECT_EQ(require_folder_path("").error(), "Chat folder binding requires a non-empty folder path.");
}

TEST(LaneChecks, ColumnListsKeepThreeDistinctTrimmedIds) {
  EXPECT_EQ(normalize_column_chats({" a ", "", "a", "b", "c", "d"}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(normalize_column_chats({" ", ""}).empty());
}

TEST(LaneChecks, LocalSurfaces) {
  EXPECT_TRUE(is_local_surface(" desktop "));
  EXPECT_TRUE(is_local_surface("local"));
  EXPECT_FALSE(is_local_surface("Local"));
  EXPECT_FALSE(is_local_surface("remote"));
}

TEST(LaneChecks, SamePathAcrossSpellingsOfAnExistingFolder) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "a" / "b");
  const std::string folder = (dir.path() / "a").string();
  EXPECT_TRUE(is_same_path(folder, folder + "/"));
  EXPECT_TRUE(is_same_path(folder, folder + "/b/.."));
  EXPECT_FALSE(is_same_path(folder, (dir.path() / "a" / "b").string()));
  // Missing paths are equal only as paths: separators do not count, ".." is not resolved.
  EXPECT_TRUE(is_same_path("/no/such", "/no/such"));
  EXPECT_TRUE(is_same_path("/no//such", "/no/such/"));
  EXPECT_FALSE(is_same_path("/no/such", "/no/x/../such"));
}

}  // namespace
}  // namespace quorvex::lanes
