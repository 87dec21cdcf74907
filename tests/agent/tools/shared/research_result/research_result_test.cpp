// The research result and receipt observation records written to JSON: the members and values the
// research tools have always answered with, whatever is present.

#include "agent/tools/shared/research_result/research_result.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TEST(ResearchResult, TheResultNamesTheQueriesAndWhatItFound) {
  const ToolCall call{"c1", "research.web", "t1", {{"queries", {"a"}}}};
  const Json head{{"id", "c1"},
                  {"name", "research.web"},
                  {"transportToolCallId", "t1"},
                  {"emittedArguments", {{"queries", {"a"}}}}};
  const struct {
    ResearchResult research;
    Json members;
  } cases[] = {
      {{"research", {"a", "b"}, "brief", std::nullopt},
       {{"wireKind", "research"}, {"queries", {"a", "b"}}, {"query", "a"}, {"content", "brief"}}},
      {{"workspace_research", {}, "", std::string("failed")},
       {{"wireKind", "workspace_research"}, {"queries", Json::array()}, {"error", "failed"}}},
      {{"research", {"one"}, "", std::string()}, {{"wireKind", "research"}, {"queries", {"one"}}, {"query", "one"}, {"error", ""}}},
      {{"workspace_research", {}, "", std::nullopt}, {{"wireKind", "workspace_research"}, {"queries", Json::array()}}},
  };
  for (const auto& c : cases) {
    Json expected = head;
    expected.update(c.members);
    EXPECT_EQ(tool_result_json(research_tool_result(call, c.research)).dump(), expected.dump()) << c.members.dump();
  }
}

TEST(ResearchResult, TheObservationCarriesTheJobsAndAnEmptyWait) {
  const struct {
    ResearchObservation observation;
    std::string json;
  } cases[] = {
      {{.kind = "research.codebase",
        .queries = {"q1", "q2"},
        .query = "the question",
        .jobs = {ToolJobEntry{"c1:0", "q1", "completed", "b", std::nullopt}}},
       R"({"jobs":[{"answer":"b","id":"c1:0","query":"q1","question":"q1","status":"completed","summary":"b"}],)"
       R"("kind":"research.codebase","queries":["q1","q2"],"query":"the question","waitBudgetSeconds":0,"waitHint":""})"},
      {{.kind = "research.web", .progress = research_done_progress({"a", " b "})},
       R"({"jobs":[],"kind":"research.web","progress":[{"query":"a","status":"done"},{"query":" b ","status":"done"}],)"
       R"("queries":[],"query":"","waitBudgetSeconds":0,"waitHint":""})"},
      {{.kind = "research.web", .progress = research_done_progress({})},
       R"({"jobs":[],"kind":"research.web","progress":[],"queries":[],"query":"","waitBudgetSeconds":0,"waitHint":""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(records::to_json_value(c.observation).dump(), c.json) << c.json;
}

}  // namespace
}  // namespace quorvex::tools
