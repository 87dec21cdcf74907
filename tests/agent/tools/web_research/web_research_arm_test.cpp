// The tool result a web research call answers with and the observation of its receipt.

#include "agent/tools/web_research/web_research_arm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

TEST(WebResearchTexts, TheToolResultCarriesTheLookupsAndContentOrError) {
  const ToolCall call{"c1", "research.web", "t1", {{"queries", {"a"}}}};
  const Json done =
      tool_result_json(build_web_research_tool_result(call, {"a", "b"}, std::string("brief"), std::nullopt));
  EXPECT_EQ(done, (Json{{"id", "c1"},
                        {"name", "research.web"},
                        {"transportToolCallId", "t1"},
                        {"emittedArguments", {{"queries", {"a"}}}},
                        {"wireKind", "research"},
                        {"queries", {"a", "b"}},
                        {"query", "a"},
                        {"content", "brief"}}));
  const Json failed = tool_result_json(
      build_web_research_tool_result(call, {}, std::string(), std::string("research.web requires queries.")));
  EXPECT_EQ(failed["queries"], Json::array());
  EXPECT_FALSE(failed.contains("query"));
  EXPECT_FALSE(failed.contains("content"));
  EXPECT_EQ(failed["error"], "research.web requires queries.");
}

TEST(WebResearchTexts, TheObservationHasTheJobsAndADoneEntryPerLookup) {
  const Json observation = build_web_research_observation(
      {"a", "b"}, {ToolJobEntry{"c1:0", "a", "completed", "x", std::nullopt}, ToolJobEntry{"c1:1", "b", "failed", std::nullopt, "e"}});
  EXPECT_EQ(observation,
            (Json{{"kind", "research.web"},
                  {"queries", {"a", "b"}},
                  {"query", "a"},
                  {"jobs",
                   {{{"id", "c1:0"}, {"question", "a"}, {"query", "a"}, {"status", "completed"}, {"answer", "x"}, {"summary", "x"}},
                    {{"id", "c1:1"}, {"question", "b"}, {"query", "b"}, {"status", "failed"}, {"error", "e"}}}},
                  {"progress", {{{"query", "a"}, {"status", "done"}}, {{"query", "b"}, {"status", "done"}}}},
                  {"waitBudgetSeconds", 0},
                  {"waitHint", ""}}));
  EXPECT_EQ(build_web_research_observation({}, {})["query"], "");
}

}  // namespace
}  // namespace quorvex::tools
