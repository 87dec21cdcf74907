#include "platform/inotify_watch_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvex::platform {
namespace {

std::vector<int> sorted(std::vector<int> wds) {
  std::sort(wds.begin(), wds.end());
  return wds;
}

// Folders whose names share a beginning with "/t/a": only "/t/a" and what lies inside it are below it.
WatchTable neighbours() {
  WatchTable table;
  table.set(1, "/t");
  table.set(2, "/t/a");
  table.set(3, "/t/a/b");
  table.set(4, "/t/a/b/c");
  table.set(5, "/t/a-b");
  table.set(6, "/t/a0");
  table.set(7, "/t/ab");
  table.set(8, "/t/a.d/x");
  return table;
}

TEST(WatchTable, BelowTakesTheFolderAndItsInsideOnly) {
  const WatchTable table = neighbours();
  EXPECT_EQ(sorted(table.below("/t/a")), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(sorted(table.below("/t/a/b")), (std::vector<int>{3, 4}));
  EXPECT_EQ(sorted(table.below("/t/a-b")), (std::vector<int>{5}));
  EXPECT_EQ(sorted(table.below("/t/a.d")), (std::vector<int>{8}));
  EXPECT_TRUE(table.below("/t/missing").empty());
  EXPECT_EQ(sorted(table.below("/t")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(WatchTable, MoveCarriesTheInsideAlongAndLeavesNeighboursAlone) {
  WatchTable table = neighbours();
  table.move("/t/a", "/t/z/a2");
  EXPECT_EQ(*table.find(2), "/t/z/a2");
  EXPECT_EQ(*table.find(3), "/t/z/a2/b");
  EXPECT_EQ(*table.find(4), "/t/z/a2/b/c");
  EXPECT_EQ(*table.find(5), "/t/a-b");
  EXPECT_EQ(*table.find(7), "/t/ab");
  EXPECT_TRUE(table.below("/t/a").empty());
  EXPECT_EQ(sorted(table.below("/t/z/a2")), (std::vector<int>{2, 3, 4}));
}

TEST(WatchTable, AWatchSeenAgainTakesItsNewPathAndErasingForgetsIt) {
  WatchTable table = neighbours();
  table.set(7, "/t/a/b/seven");  // the same watch, reached under a new path
  EXPECT_EQ(sorted(table.below("/t/a/b")), (std::vector<int>{3, 4, 7}));
  // Two watches on one path for a moment (a folder renamed over another): both are found.
  table.set(9, "/t/a/b");
  EXPECT_EQ(sorted(table.below("/t/a/b")), (std::vector<int>{3, 4, 7, 9}));
  table.erase(3);
  EXPECT_EQ(table.find(3), nullptr);
  EXPECT_EQ(sorted(table.below("/t/a/b")), (std::vector<int>{4, 7, 9}));
  EXPECT_EQ(table.size(), 8u);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(table.below("/t").empty());
}

}  // namespace
}  // namespace quorvex::platform
