// How the web and codebase research tools read the model's arguments, through the real dispatcher:
// arguments that give nothing to research fail with the tool's own text, and the others are
// researched under the lookups and the question they give. No search host answers (the lookups
// fail after reading) and no side-call model is set (the codebase research searches its empty
// folder for the question itself), so every case ends without a network.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch_round_fixture.h"
#include "support/json.h"

namespace quorvex::dispatch {
namespace {

using testing::call;

class ResearchArguments : public testing::DispatchRoundTest {
 protected:
  ResearchArguments() { services_.duckduckgo_url = "http://127.0.0.1:9"; }
};

struct ArgumentCase {
  std::string arguments;  // as JSON text
  std::string error;      // the call's error when it is refused; empty when it is researched
  std::string shown;      // the web result's "queries"; the codebase research's question
};

TEST_F(ResearchArguments, WebResearchLookupsAndRefusals) {
  const ArgumentCase cases[] = {
      {R"({})", "research.web requires queries.", R"([])"},
      {R"("tokio")", "research.web requires queries.", R"([])"},
      {R"(["tokio"])", "research.web requires queries.", R"([])"},
      {R"(null)", "research.web requires queries.", R"([])"},
      {R"({"queries":[]})", "research.web requires queries.", R"([])"},
      {R"({"queries":["  ",3,null,{"q":"x"}]})", "research.web requires queries.", R"([])"},
      {R"({"queries":"tokio spawn"})", "research.web requires queries.", R"([])"},
      {R"({"query":5,"queries":null})", "research.web requires queries.", R"([])"},
      {R"({"query":"   "})", "research.web requires queries.", R"([])"},
      {R"({"query":"  tokio  "})", "", R"(["tokio"])"},
      {R"({"query":"A","queries":["a","b"," B ","c","d","e"]})", "", R"(["A","b","c","d"])"},
      {R"({"queries":[" x ",true,"y"],"allowed_domains":5,"excluded_domains":[" ",7]})", "", R"(["x","y"])"},
      {R"({"queries":["x"],"allowed_domains":"docs.rs","excluded_domains":{"a":1}})", "", R"(["x"])"},
  };
  std::vector<tools::ToolCall> calls;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    calls.push_back(call("w" + std::to_string(i), "research_web", Json::parse(cases[i].arguments)));
  }
  const tools::ToolRoundOutput out = run_round(calls);
  ASSERT_EQ(out.results.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ArgumentCase& c = cases[i];
    const Json result = tools::tool_result_json(out.results[i]);
    SCOPED_TRACE(c.arguments + " -> " + result.dump());
    EXPECT_EQ(result["wireKind"], "research");
    EXPECT_EQ(result["queries"], Json::parse(c.shown));
    EXPECT_EQ(out.receipts[i].status, "error");
    if (!c.error.empty()) {
      EXPECT_EQ(result["error"], c.error);
      EXPECT_EQ(out.receipts[i].error, c.error);
      EXPECT_EQ(out.receipts[i].label, "Web search failed");
    } else {
      // Researched: the lookups were searched, and the search host did not answer.
      EXPECT_NE(result["error"], "research.web requires queries.");
    }
  }
}

TEST_F(ResearchArguments, CodebaseResearchQuestionsAndRefusals) {
  const ArgumentCase cases[] = {
      {R"({})", "research.codebase requires a question.", ""},
      {R"("where is checkout?")", "research.codebase requires a question.", ""},
      {R"(["where is checkout?"])", "research.codebase requires a question.", ""},
      {R"({"question":"   "})", "research.codebase requires a question.", ""},
      {R"({"question":7,"query":false})", "research.codebase requires a question.", ""},
      {R"({"queries":"checkout","codebase_understanding_queries":{"a":"b"}})", "research.codebase requires a question.",
       ""},
      {R"({"queries":[" ",1,null]})", "research.codebase requires a question.", ""},
      {R"({"question":"  Where is checkout?  "})", "", "Where is checkout?"},
      {R"({"question":" Where? ","queries":["a","WHERE?"],"codebase_understanding_queries":["b"," a "],"query":" c "})",
       "", "Where?\n\nb\n\na\n\nc"},
      {R"({"query":"cart total","queries":["Cart Total"," tax "]})", "", "Cart Total\n\ntax"},
  };
  bind_chat("chat-1");
  std::vector<tools::ToolCall> calls;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    calls.push_back(call("c" + std::to_string(i), "research_codebase", Json::parse(cases[i].arguments)));
  }
  const tools::ToolRoundOutput out = run_round(calls);
  ASSERT_EQ(out.results.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ArgumentCase& c = cases[i];
    const Json result = tools::tool_result_json(out.results[i]);
    SCOPED_TRACE(c.arguments + " -> " + result.dump());
    EXPECT_EQ(result["wireKind"], "workspace_research");
    if (!c.error.empty()) {
      EXPECT_EQ(result["error"], c.error);
      EXPECT_EQ(result["queries"], Json::array());
      EXPECT_EQ(out.receipts[i].status, "error");
      EXPECT_EQ(out.receipts[i].error, c.error);
    } else {
      EXPECT_EQ(out.receipts[i].status, "done");
      // Without a side-call model the question itself is searched.
      EXPECT_EQ(result["queries"], Json::array({c.shown}));
      EXPECT_EQ(result["query"], c.shown);
    }
  }
}

}  // namespace
}  // namespace quorvex::dispatch
