// The entries of a web research run, as JSON: lookups and pages (numbered across batches).

#include "agent/research/web/web_research_items.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TEST(WebResearchItems, LookupsNumberTheirResultsFromOne) {
  const std::vector<WebLookup> lookups = {
      {"rust async", {{"A", "https://a", "sa", "a.dev", "2026-01-01"}, {"B", "https://b", "", "", ""}}},
      {"empty", {}},
      {"again", {{"C", "https://c", "sc", "c.dev", ""}}},
  };
  const Json items = records::to_json_value(build_web_research_results_item(lookups));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (Json{{"query", "rust async"},
                            {"results", Json::array({Json{{"index", 1}, {"title", "A"}, {"url", "https://a"},
                                                          {"displayUrl", "a.dev"}, {"date", "2026-01-01"},
                                                          {"snippet", "sa"}},
                                                     Json{{"index", 2}, {"title", "B"}, {"url", "https://b"},
                                                          {"displayUrl", ""}, {"date", ""}, {"snippet", ""}}})}}));
  EXPECT_EQ(items[1], (Json{{"query", "empty"}, {"results", Json::array()}}));
  EXPECT_EQ(items[2]["results"][0]["index"], 1);
  EXPECT_TRUE(build_web_research_results_item({}).empty());
}

TEST(WebResearchItems, PagesAcrossBatchesAndFailures) {
  const std::vector<WebResearchPage> first = {
      {"https://a", "A", "body a", std::nullopt, true},
      {"https://b", "B", "stale text", "HTTP 404", false},
      {"https://c", "C", "body c", std::nullopt, true},
  };
  const Json listed = records::to_json_value(build_web_research_page_items(first, 0));
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], (Json{{"index", 1}, {"ok", true}, {"query", nullptr}, {"title", "A"}, {"url", "https://a"},
                             {"error", nullptr}, {"text", "body a"}}));
  EXPECT_EQ(listed[1], (Json{{"index", 2}, {"ok", false}, {"query", nullptr}, {"title", "B"}, {"url", "https://b"},
                             {"error", "HTTP 404"}, {"text", nullptr}}));
  const Json more = records::to_json_value(build_web_research_page_items({{"https://d", "D", "", std::nullopt, false}}, 3));
  EXPECT_EQ(more[0]["index"], 4);
  EXPECT_EQ(more[0]["text"], nullptr);
  EXPECT_EQ(more[0]["error"], nullptr);
}

}  // namespace
}  // namespace quorvex::tools
