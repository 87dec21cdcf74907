#include "agent/current_versions/path_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(PathLists, ComponentsKeepOnlyNames) {
  EXPECT_EQ(collect_path_components("src/./lib/../a.ts"), (Texts{"src", "lib", "a.ts"}));
  EXPECT_EQ(collect_path_components("/abs/x"), (Texts{"abs", "x"}));
  EXPECT_TRUE(collect_path_components("./../..").empty());
  EXPECT_TRUE(collect_path_components("").empty());
  EXPECT_EQ(collect_path_components(std::string("bad\xFF")), (Texts{"bad\xEF\xBF\xBD"}));
}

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
  Texts unexcluded = collect_unexcluded_keys({{"a", "1"}, {"b", "2"}, {"c", "3"}}, {"b"});
  std::sort(unexcluded.begin(), unexcluded.end());
  EXPECT_EQ(unexcluded, (Texts{"a", "c"}));
  Texts dirs = collect_unlisted_dirs({"/", "/src", "/lib", "/docs"}, {"/lib"});
  std::sort(dirs.begin(), dirs.end());
  EXPECT_EQ(dirs, (Texts{"/docs", "/src"}));
  EXPECT_TRUE(collect_unlisted_dirs({"/"}, {}).empty());
}

TEST(PathLists, NormalisedComparisons) {
  // A path written with backslashes and a leading slash is seated when the set holds its normal form.
  EXPECT_EQ(collect_unseated_paths({"\\src\\a.ts", "src\\b.ts", "  c.ts "}, {"/src/a.ts"}),
            (Texts{"src\\b.ts", "  c.ts "}));

}

}  // namespace
}  // namespace quorvex::tools
