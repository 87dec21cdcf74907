#include "agent/tools/shared/lists/turn_list_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Texts = std::vector<std::string>;

TEST(TurnListFilters, TextsAndNames) {
  EXPECT_EQ(trimmed_texts({" a ", "", "  ", "b"}), (Texts{"a", "b"}));
  EXPECT_EQ(names_not_in_set({"x", "y"}, {"y"}), (Texts{"x"}));
  EXPECT_EQ(names_not_in_set({"x", "y"}, {}), (Texts{"x", "y"}));
  EXPECT_EQ(join_name_lists(Texts{"files_create_new"}, Texts{"a", "b"}),
            (Texts{"files_create_new", "a", "b"}));
  EXPECT_TRUE(join_name_lists(std::nullopt, std::nullopt).empty());
  EXPECT_EQ(join_name_lists(std::nullopt, Texts{"a", "a"}), (Texts{"a", "a"}));
}

TEST(TurnListFilters, OfferedToolsPutTheTerminalAndCreateFirst) {
  EXPECT_EQ(order_offered_tool_names({"workspace_query", "files_create_new", "mcp_call", "terminal_run"}),
            (Texts{"terminal_run", "files_create_new", "workspace_query", "mcp_call"}));
  EXPECT_EQ(order_offered_tool_names({"workspace_query"}), (Texts{"workspace_query"}));
}

TEST(TurnListFilters, SpanLengthsCountCharacters) {
  const std::string text = "h\xC3\xA9llo world";  // "héllo" is 6 bytes, 5 characters
  const std::vector<LabelledSpan> spans{{"word", 0, 6},     {"", 0, 6},      {"cut", 0, 2},
                                        {"reversed", 5, 2}, {"past", 7, 40}, {"all", 0, text.size()},
                                        {"empty", 3, 3}};
  EXPECT_EQ(span_lengths(spans, text),
            (std::vector<std::pair<std::string, std::size_t>>{
                {"word", 5}, {"cut", 0}, {"reversed", 0}, {"past", 0}, {"all", 11}, {"empty", 0}}));
}

TEST(TurnListFilters, FingerprintsOfPaths) {
  EXPECT_EQ(fingerprints_of_paths({"a", "b"}, {{"a", "fa"}}),
            (std::vector<std::pair<std::string, std::string>>{{"a", "fa"}, {"b", ""}}));
}

TEST(TurnListFilters, ManifestPathGiven) {
  struct Case {
    Texts arguments;
    bool given;
  };
  for (const Case& c : std::vector<Case>{{{"--manifest-path", "a/Cargo.toml"}, true},
                                         {{"--release", "--manifest-path=a/Cargo.toml"}, true},
                                         {{"--manifest-path="}, true},
                                         {{"--manifest"}, false},
                                         {{"--manifest-paths"}, false},
                                         {{}, false}}) {
    EXPECT_EQ(manifest_path_given(c.arguments), c.given) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace quorvex::tools
