// Folding a tool round's summary facts into one list per key.

#include "agent/core/round_summary_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Items = std::vector<RoundSummaryItem>;

Items merged(Items accumulated, Items incoming) {
  merge_round_summary_items(accumulated, std::move(incoming));
  return accumulated;
}

template <class T>
const T& at(const Items& items, std::size_t index) {
  EXPECT_LT(index, items.size());
  EXPECT_TRUE(std::holds_alternative<T>(items.at(index))) << "variant " << items.at(index).index();
  return std::get<T>(items.at(index));
}

std::vector<std::size_t> variants(const Items& items) {
  std::vector<std::size_t> indexes;
  for (const RoundSummaryItem& item : items) indexes.push_back(item.index());
  return indexes;
}

TEST(RoundSummaryMerge, PathListsGrowOneListWithoutRepeats) {
  Items items = merged({summary::Created{{"b", "c"}}}, {summary::Created{{"a", "b"}}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(at<summary::Created>(items, 0).paths, (SummaryPathList{"b", "c", "a"}));

  // An incoming list with a repeat inside it adds the path once.
  items = merged({summary::Edited{{"x"}}}, {summary::Edited{{"y", "y", "x"}}});
  EXPECT_EQ(at<summary::Edited>(items, 0).paths, (SummaryPathList{"x", "y"}));

  // An empty list changes nothing, whether or not the kind is there yet.
  EXPECT_EQ(variants(merged({summary::Edited{{"x"}}}, {summary::Edited{}})), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(
      merged({}, {summary::Created{}, summary::ReadIntoCurrentVersions{}, summary::TerminalSeatedPaths{}})
          .empty());

  // Kinds stay apart and keep the order of their first appearance.
  items = merged({summary::Edited{{"e"}}}, {summary::Created{{"c"}}, summary::ReadIntoCurrentVersions{{"r"}},
                                            summary::Edited{{"f"}}, summary::TerminalSeatedPaths{{"t"}}});
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{1, 0, 4, 5}));
  EXPECT_EQ(at<summary::Edited>(items, 0).paths, (SummaryPathList{"e", "f"}));
}

TEST(RoundSummaryMerge, QueryPathsKeepsOneItemEvenWhenEmpty) {
  Items items = merged({}, {summary::QueryPaths{}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(at<summary::QueryPaths>(items, 0).paths.empty());
  items = merged(items, {summary::QueryPaths{}, summary::QueryPaths{{"a"}}, summary::QueryPaths{{"a", "b"}}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(at<summary::QueryPaths>(items, 0).paths, (SummaryPathList{"a", "b"}));
}

TEST(RoundSummaryMerge, ChecksAndToolchainsAreReplacedByKey) {
  using brain::FileCheckEntry;
  Items items = merged(
      {summary::ArchitectureFileChecks{{FileCheckEntry{"a.py", "python_compile", "python", false, "bad"},
                                        FileCheckEntry{"a.py", "other", "o", true, ""}}}},
      {summary::ArchitectureFileChecks{{FileCheckEntry{"a.py", "python_compile", "python", true, ""},
                                        FileCheckEntry{"b.js", "node_check", "node", true, ""}}},
       summary::ArchitectureFileChecks{}});
  ASSERT_EQ(items.size(), 1u);
  const auto& checks = at<summary::ArchitectureFileChecks>(items, 0).checks;
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_TRUE(checks[0].passed);
  EXPECT_EQ(checks[1].kind, "other");
  EXPECT_EQ(checks[2].path, "b.js");

  terminal::ToolchainRecord node{"node", ">=18", "package.json", "", {}};
  terminal::ToolchainRecord node20{"node", "20", "package.json", "tsc", {}};
  terminal::ToolchainRecord rust{"rust", "", "", "", {}};
  items =
      merged({summary::ArchitectureToolchains{{node}}}, {summary::ArchitectureToolchains{{rust, node20}}});
  const auto& toolchains = at<summary::ArchitectureToolchains>(items, 0).toolchains;
  ASSERT_EQ(toolchains.size(), 2u);
  EXPECT_EQ(toolchains[0], node20);
  EXPECT_EQ(toolchains[1], rust);
  EXPECT_TRUE(merged({}, {summary::ArchitectureToolchains{}}).empty());
}

TEST(RoundSummaryMerge, ResearchKeepsTheMostInformativeVersion) {
  struct Case {
    summary::Researched held;
    summary::Researched incoming;
    std::size_t count;
    std::string detail;  // of the item that stands for the held queries
  };
  const Case cases[] = {
      {{{"q1", "q2"}, "", 4}, {{"q1", "q2"}, "found it", 4}, 1, "found it"},  // the held one has no detail
      {{{"q1", "q2"}, "old", 0}, {{"q1", "q2"}, "new", 4}, 1, "new"},         // higher level wins
      {{{"q1", "q2"}, "old", 4}, {{"q1", "q2"}, "new", 4}, 1, "old"},         // a tie keeps the held one
      {{{"q1", "q2"}, "old", 4}, {{"q1", "q2"}, "  ", 0}, 1, "old"},
      {{{"q1", "q2"}, "", 0}, {{"q2", "q1"}, "other order", 4}, 2, ""},  // another order is another fact
      {{{"q1"}, "kept", 4}, {{}, "no queries", 9}, 1, "kept"},           // no queries: dropped
  };
  for (const Case& c : cases) {
    Items items = merged({c.held}, {c.incoming});
    ASSERT_EQ(items.size(), c.count);
    EXPECT_EQ(at<summary::Researched>(items, 0).detail, c.detail);
  }
}

TEST(RoundSummaryMerge, AnalysisSummaryTakesCountAndWinningDetail) {
  Items items = merged({summary::AnalysisSummary{std::uint64_t{3}, "mapped", "", 0}},
                       {summary::AnalysisSummary{std::nullopt, "mapped", "details", 4}});
  ASSERT_EQ(items.size(), 1u);
  const auto& held = at<summary::AnalysisSummary>(items, 0);
  EXPECT_EQ(held.file_count, 3u);  // a missing count leaves the held one
  EXPECT_EQ(held.detail, "details");
  EXPECT_EQ(held.detail_level, 4);

  items = merged(items, {summary::AnalysisSummary{std::uint64_t{9}, "mapped", "less", 1}});
  EXPECT_EQ(at<summary::AnalysisSummary>(items, 0).file_count, 9u);  // the count is taken even when losing
  EXPECT_EQ(at<summary::AnalysisSummary>(items, 0).detail, "details");
  EXPECT_EQ(merged(items, {summary::AnalysisSummary{std::nullopt, "other", "", 0}}).size(), 2u);
}

TEST(RoundSummaryMerge, McpCallsAndRunsAreMatchedByText) {
  Items items = merged({summary::McpCall{"Called MCP: gh.search", "", false, 0}},
                       {summary::McpCall{"Called MCP: gh.search", "3 issues", false, 4},
                        summary::McpCall{"Called MCP: gh.list", "", false, 4}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(at<summary::McpCall>(items, 0).detail, "3 issues");

  items = merged({summary::Ran{"npm test", "ok", "", false, 0}},
                 {summary::Ran{"npm test", "failed", "log", false, 4}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(at<summary::Ran>(items, 0).result, "failed");
}

TEST(RoundSummaryMerge, AFailedRunGivesWayToARun) {
  Items items = merged({}, {summary::TerminalFailed{}});
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{15}));
  items = merged(items, {summary::Ran{"make", "", "", false, 0}});
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{10}));
  items = merged(items, {summary::TerminalFailed{}});  // after a run it is dropped
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{10}));

  // The removal closes the gap without reordering the rest.
  items = {summary::PlainText{"a"}, summary::TerminalFailed{}, summary::PlainText{"b"},
           summary::TerminalFailed{}};
  items = merged(items, {summary::Ran{"ls", "", "", false, 0}});
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{12, 12, 10}));
  EXPECT_EQ(at<summary::PlainText>(items, 1).text, "b");
}

TEST(RoundSummaryMerge, BrowserPlainTextAndRepeatWarnings) {
  Items items = merged({summary::BrowserAction{"Clicked e7", 1}},
                       {summary::BrowserAction{"Clicked e7", 0}, summary::BrowserAction{"Typed", 1}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(at<summary::BrowserAction>(items, 0).detail_level, 1);
  items = merged(items, {summary::BrowserAction{"Clicked e7", 4}});
  EXPECT_EQ(at<summary::BrowserAction>(items, 0).detail_level, 4);

  EXPECT_EQ(merged({}, {summary::PlainText{"same"}, summary::PlainText{"same"}}).size(), 1u);

  struct Case {
    std::uint32_t first;
    std::uint32_t second;
  };
  for (const Case& c : {Case{3, 5}, Case{5, 3}}) {
    Items warnings = merged({}, {summary::RepeatWarning{c.first}, summary::RepeatWarning{c.second}});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(at<summary::RepeatWarning>(warnings, 0).count, 5u);
  }
}

TEST(RoundSummaryMerge, NothingToReportOnlyInAnEmptyList) {
  Items items = merged({}, {summary::NothingToReport{}});
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{14}));
  items = merged(items, {summary::PlainText{"later"}, summary::NothingToReport{}});
  EXPECT_EQ(variants(items), (std::vector<std::size_t>{14, 12}));  // it stays in front
  EXPECT_EQ(variants(merged({summary::PlainText{"x"}}, {summary::NothingToReport{}})),
            (std::vector<std::size_t>{12}));
}

}  // namespace
}  // namespace quorvex::tools
