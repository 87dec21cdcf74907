#include "agent/current_versions/path_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(PathLists, InspectedAndCarriedPaths) {
  const std::vector<InspectionRecord> records{
      {"a", "complete"}, {"b", "Complete"}, {"c", "partial "}, {"d", "partial"}, {"e", "failed"}};
  EXPECT_EQ(collect_inspected_paths(records), (Texts{"a", "d"}));
  const std::vector<CarryRecord> carried{
      {"x", std::nullopt}, {"y", std::string("Permission denied")}, {"z", std::nullopt}};
  EXPECT_EQ(collect_carried_paths(carried), (Texts{"x", "z"}));
  EXPECT_EQ(failed_handoff_paths(carried),
            (std::vector<std::pair<std::string, std::string>>{{"y", "Permission denied"}}));
}

TEST(PathLists, ExactDifferences) {
  EXPECT_EQ(collect_paths_not_in({"a", "b", "a"}, {}), (Texts{"a", "b", "a"}));
  EXPECT_EQ(collect_paths_not_in({"a", "b", "/a"}, {"a"}), (Texts{"b", "/a"}));
  EXPECT_EQ(collect_retained_version_paths({"a", "b", "c"}, {"b", "/c"}), (Texts{"a", "c"}));
  EXPECT_EQ(collect_unexcluded_keys({{"c", "3"}, {"a", "1"}, {"b", "2"}, {"/a", "4"}}, {"b", "a "}),
            (Texts{"/a", "a", "c"}));
}

TEST(PathLists, NormalisedComparisons) {
  // A path written with backslashes and a leading slash is seated when the set holds its normal form.
  EXPECT_EQ(collect_unseated_paths({"\\src\\a.ts", "src\\b.ts", "  c.ts "}, {"/src/a.ts"}),
            (Texts{"src\\b.ts", "  c.ts "}));

}

}  // namespace
}  // namespace quorvex::tools
