#include "agent/tools/shared/lists/path_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

  const std::vector<Json> values{
      {{"path", "\\src\\a.ts"}}, {{"path", "  "}}, {{"path", 3}}, {{"path", "b.ts"}}, "x"};
  EXPECT_EQ(collect_values_with_listed_paths(values, {"/src/a.ts", "b.ts"}), (std::vector<Json>{values[0]}));

  const std::vector<Json> blocks{{{"path", "src/a.ts"}, {"n", 1}},
                                 {{"sourceFile", "\\src\\b.ts"}, {"n", 2}},
                                 {{"source_file", "c.ts"}, {"n", 3}},
                                 {{"path", "  "}, {"n", 4}},
                                 {{"path", "src/a.ts"}, {"n", 5}}};
  EXPECT_TRUE(collect_new_seat_blocks(blocks, {}, {}).empty());
  EXPECT_EQ(collect_new_seat_blocks(blocks, {"/src/a.ts", "src/b.ts", "c.ts"}, {"\\c.ts"}),
            (std::vector<Json>{blocks[0], blocks[1], blocks[4]}));
}

}  // namespace
}  // namespace quorvex::tools
