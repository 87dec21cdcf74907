#include "brain/tool_result_summaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::brain {
namespace {

TEST(BrainToolResultSummariesTest, SceneTextIsCutAfter160Bytes) {
  const std::string exact(160, 'a');
  EXPECT_EQ((*summarize_whiteboard_scene(0, {{"scene", "  " + exact + " "}}))["scene"], exact);
  const std::string cut = (*summarize_whiteboard_scene(0, {{"scene", exact + "b"}}))["scene"];
  EXPECT_EQ(cut, std::string(159, 'a') + "\u2026");

  // The cut counts characters, never splitting one: 200 two-byte characters keep 159.
  std::string wide, kept;
  for (int i = 0; i < 200; ++i) wide += "\u00e9";
  for (int i = 0; i < 159; ++i) kept += "\u00e9";
  EXPECT_EQ((*summarize_whiteboard_scene(0, {{"scene", wide}}))["scene"], kept + "\u2026");
}

TEST(BrainToolResultSummariesTest, OrderIsAnIntegerFromOneToEightElseThePosition) {
  struct Case {
    Json order;
    std::int64_t expected;
  };
  for (const Case& c : std::vector<Case>{{0, 3},
                                         {9, 3},
                                         {2.5, 3},
                                         {"3", 3},
                                         {-1, 3},
                                         {8, 8},
                                         {1, 1},
                                         {Json(18446744073709551615ull), 3},
                                         {nullptr, 3}}) {
    auto summary = summarize_whiteboard_scene(2, {{"scene", "s"}, {"order", c.order}});
    ASSERT_TRUE(summary);
    EXPECT_EQ((*summary)["order"], c.expected) << c.order;
  }
}

TEST(BrainToolResultSummariesTest, BlankScenesGiveNothingAndDoNotShiftLaterOnes) {
  const Json scenes = Json::array(
      {{{"scene", "one"}}, {{"scene", "   "}}, {{"scene", "three"}}, {{"scene", 5}}, Json::object(), "text"});
  std::vector<Json> summaries;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (auto summary = summarize_whiteboard_scene(i, scenes[i])) summaries.push_back(*summary);
  }
  EXPECT_EQ(summaries,
            (std::vector<Json>{{{"order", 1}, {"scene", "one"}}, {{"order", 3}, {"scene", "three"}}}));
}

TEST(BrainToolResultSummariesTest, ListsUpToEightSourcesTheBriefDoesNotName) {
  std::vector<ResearchSource> sources = {{"Named", "https://Example.com/Docs"},
                                         {"Blank url", "   "},
                                         {"https://other.org", "https://other.org"}};
  for (int i = 0; i < 12; ++i)
    sources.push_back({"s" + std::to_string(i), "https://site" + std::to_string(i)});
  const auto listed =
      unlisted_research_sources(sources, "As https://example.COM/docs says, https://other.org/x");
  ASSERT_EQ(listed.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(listed[i].url, "https://site" + std::to_string(i));
}

}  // namespace
}  // namespace quorvex::brain
