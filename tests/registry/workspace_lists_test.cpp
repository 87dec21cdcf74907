#include "registry/workspace_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::registry {
namespace {

struct MapNode {
  std::string path;
  std::vector<MapNode> children;
};

std::vector<std::string> flatten(const std::vector<MapNode>& nodes) {
  std::vector<std::string> out;
  for (const MapNode& node : nodes) {
    out.push_back(node.path);
    for (const std::string& child : flatten(node.children)) out.push_back(child);
  }
  return out;
}

TEST(WorkspaceLists, PolicyPathsInNormalForm) {
  EXPECT_EQ(normalize_policy_path(" src\\secret\\ "), "/src/secret");
  EXPECT_EQ(normalize_policy_path("C:\\work\\proj"), "/C:/work/proj");
  EXPECT_EQ(normalize_policy_path("//a///b//"), "/a/b");
  EXPECT_EQ(normalize_policy_path(" / "), "/");
  EXPECT_EQ(normalize_policy_path("   "), "");
}

TEST(WorkspaceLists, HiddenNodesGoWithEverythingBelowThem) {
  const std::vector<MapNode> nodes = {
      {"/build", {{"/build/out", {{"/build/out/a.o", {}}}}}},
      {"/builder", {{"/builder/x", {}}}},
      {"/src", {{"/src/secret", {{"/src/secret/key", {}}}}, {"/src/main.c", {}}}},
      {"", {}},
  };
  EXPECT_EQ(flatten(without_hidden_nodes(nodes, {"build", "src\\secret\\"})),
            (std::vector<std::string>{"/builder", "/builder/x", "/src", "/src/main.c", ""}));
  EXPECT_EQ(flatten(without_hidden_nodes(nodes, {"/", "  "})), flatten(nodes));  // hide nothing
}

TEST(WorkspaceLists, RankedFilesTakeAllOfTheFirstAndALimitOfTheSecond) {
  const std::vector<int> second = {1, 2, 3, 4, 5};
  EXPECT_EQ(ranked_files(std::vector<int>{9}, second, 3), (std::vector<int>{9, 1, 2, 3}));
  EXPECT_EQ(ranked_files(std::vector<int>{}, second, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ranked_files(std::vector<int>{7, 8}, std::vector<int>{1}, 3), (std::vector<int>{7, 8, 1}));
}

}  // namespace
}  // namespace quorvex::registry
