#include "registry/workspace_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::registry {
namespace {

TEST(WorkspaceLists, PolicyPathsInNormalForm) {
  EXPECT_EQ(normalize_policy_path(" src\\secret\\ "), "/src/secret");
  EXPECT_EQ(normalize_policy_path("C:\\work\\proj"), "/C:/work/proj");
  EXPECT_EQ(normalize_policy_path("//a///b//"), "/a/b");
  EXPECT_EQ(normalize_policy_path(" / "), "/");
  EXPECT_EQ(normalize_policy_path("   "), "");
}

TEST(WorkspaceLists, RankedFilesTakeAllOfTheFirstAndALimitOfTheSecond) {
  const std::vector<int> second = {1, 2, 3, 4, 5};
  EXPECT_EQ(ranked_files(std::vector<int>{9}, second, 3), (std::vector<int>{9, 1, 2, 3}));
  EXPECT_EQ(ranked_files(std::vector<int>{}, second, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ranked_files(std::vector<int>{7, 8}, std::vector<int>{1}, 3), (std::vector<int>{7, 8, 1}));
}

}  // namespace
}  // namespace quorvex::registry
