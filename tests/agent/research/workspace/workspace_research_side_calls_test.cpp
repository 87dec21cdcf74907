// The hunt and brief side calls of a codebase research: their prompts and schemas, the brief's
// rendering, and their requests to a scripted provider.

#include "agent/research/workspace/workspace_research_side_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/research/side_call/research_side_call_fixture.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using records::BriefReply;
using testing::ReplyScript;

// The parameters of the hunt's forced function: at most 6 keywords and 8 paths, both required.
const Json kHuntSchema = Json::parse(R"({
    "type": "object", "additionalProperties": false, "required": ["queries", "paths"],
    "properties": {
      "queries": {"type": "array", "items": {"type": "string"}, "maxItems": 6},
      "paths": {"type": "array", "items": {"type": "string"}, "maxItems": 8}}})");

// The parameters of the brief's forced function: the answer and its evidence required, the
// confidence one of three words.
const Json kBriefSchema = Json::parse(R"({
    "type": "object", "additionalProperties": false, "required": ["query_response", "evidence"],
    "properties": {
      "query_response": {"type": "string", "minLength": 1},
      "evidence": {"type": "array", "minItems": 1, "items": {
        "type": "object", "additionalProperties": false, "required": ["summary"],
        "properties": {"summary": {"type": "string"}, "path": {"type": "string"}}}},
      "confidence": {"type": "string", "enum": ["high", "medium", "low"]},
      "open_questions": {"type": "array", "items": {"type": "string"}}}})");

TEST(WorkspaceResearchPrompts, TheHuntAsksForKeywordsAndPaths) {
  EXPECT_EQ(workspace_research_hunt_system_message(),
            "You are a Workspace Research Agent. No parent conversation context. Read-only.\n"
            "FOLDER TREE is live workspace truth — use those paths. Do not guess paths.\n"
            "Do not edit or create files. Prefer vovovedi / inspect_file; terminal only when the tree is not enough.\n"
            "Do not paste full file bodies into evidence; nominate path with a summary.\n"
            "Emit queries (natural keywords for workspace.query) and exact workspace paths to read.");
  EXPECT_EQ(workspace_research_hunt_user_message("\n  src/\n    a.ts\n ", "How?"),
            "FOLDER TREE:\nsrc/\n    a.ts\n\nQuestion:\nHow?");
  EXPECT_EQ(workspace_research_hunt_user_message(" \n ", "How?"), "Question:\nHow?");
}

TEST(WorkspaceResearchPrompts, TheBriefAnswersFromTheEvidence) {
  EXPECT_EQ(workspace_research_brief_system_message(),
            "You are a Workspace Research Agent. No parent conversation context. Read-only.\n"
            "Do not paste full file bodies into evidence; nominate path with a summary.\n"
            "If you have enough information to answer the user's query, provide that answer as your only response.");
  EXPECT_EQ(workspace_research_brief_user_message("Q", ""), "Question:\nQ\n\nEvidence:\n");
  EXPECT_EQ(workspace_research_brief_user_message("Q", " # BEST MATCHES\n\n"),
            "Question:\nQ\n\nEvidence:\n # BEST MATCHES\n\n");
}

TEST(WorkspaceResearchPrompts, TheBriefRendersItsPartsThatHaveSomething) {
  const struct {
    BriefReply brief;
    std::string text;
  } cases[] = {
      {{"  Only this.  ", {}, "", {}}, "Only this."},
      {{"Auth lives in src/auth.", {{" Checks tokens. ", " src/auth.ts "}}, " medium ", {}},
       "Auth lives in src/auth.\n\n## Evidence\n- `src/auth.ts` — Checks tokens.\n\nConfidence: medium"},
      {{" ", {{"Entry point.", "  "}}, "", {}}, "## Evidence\n- Entry point."},
      {{"A", {{"", ""}}, "  ", {" ", "Who calls it?", ""}}, "A\n\n## Evidence\n- \n\nOpen questions:\n- Who calls it?"},
      {{"A", {}, "certain", {"  "}}, "A\n\nConfidence: certain\n\nOpen questions:"},
      {{"", {}, "", {}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(render_workspace_research_brief(c.brief), c.text);
}

class WorkspaceResearchSideCalls : public ResearchSideCallTest {};

TEST_F(WorkspaceResearchSideCalls, TheHuntSendsTheTreeAndQuestionAndReadsMissingListsAsEmpty) {
  provider_.enqueue(ReplyScript::json_reply(
      forced_tool_reply("workspace_research_hunt", R"({"queries":["checkout cart","  "],"extra":1})")));
  auto hunt = run<Result<records::HuntReply>>(
      [c = calls()]() { return hunt_workspace_research(" src/\n  cart.ts ", "Where is checkout?", c); });
  ASSERT_TRUE(hunt && hunt->ok()) << (hunt ? hunt->error() : "hung");
  EXPECT_EQ((*hunt)->queries, (std::vector<std::string>{"checkout cart", "  "}));
  EXPECT_TRUE((*hunt)->paths.empty());

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body["tools"][0]["function"]["name"], "workspace_research_hunt");
  EXPECT_EQ(sent[0].body["tools"][0]["function"]["parameters"], kHuntSchema);
  EXPECT_EQ(sent[0].body["messages"][1]["content"], "FOLDER TREE:\nsrc/\n  cart.ts\n\nQuestion:\nWhere is checkout?");
  const Json traces = records::to_json_value(ledger_.take_traces());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0]["sideCallTitle"], "WORKSPACE RESEARCH HUNT");
  EXPECT_EQ(traces[0]["sideCallSchemaName"], "workspace_research_hunt");
}

TEST_F(WorkspaceResearchSideCalls, TheBriefRendersItsAnswerAndFailsLikeEverySideCall) {
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "workspace_research_understanding",
      R"j({"query_response":"In cart.ts.","evidence":[{"path":"src/cart.ts","summary":"checkout()"}],"confidence":"high"})j")));
  auto brief = run<Result<std::string>>(
      [c = calls()]() { return brief_workspace_research("Where?", "# BEST MATCHES\n\nx\n\n", c); });
  ASSERT_TRUE(brief && brief->ok()) << (brief ? brief->error() : "hung");
  EXPECT_EQ(**brief, "In cart.ts.\n\n## Evidence\n- `src/cart.ts` — checkout()\n\nConfidence: high");
  EXPECT_EQ(provider_.chat_requests()[0].body["tool_choice"]["function"]["name"], "workspace_research_understanding");
  EXPECT_EQ(provider_.chat_requests()[0].body["tools"][0]["function"]["parameters"], kBriefSchema);
  EXPECT_EQ(provider_.chat_requests()[0].body["messages"][1]["content"],
            "Question:\nWhere?\n\nEvidence:\n# BEST MATCHES\n\nx\n\n");

  // Replies without any answer, three times: the finish reason reads "missing".
  for (int i = 0; i < 3; ++i) {
    provider_.enqueue(
        ReplyScript::json_reply(Json{{"choices", Json::array({{{"message", {{"role", "assistant"}}}}})}}));
  }
  auto unreadable = run<Result<std::string>>([c = calls()]() { return brief_workspace_research("Q", "", c); });
  ASSERT_TRUE(unreadable && !unreadable->ok());
  EXPECT_EQ(unreadable->error(), "provider returned no structured response (finish_reason=missing)");
  EXPECT_EQ(provider_.chat_requests().size(), 4u);

  auto no_model = run<Result<std::string>>([c = calls("")]() { return brief_workspace_research("Q", "", c); });
  ASSERT_TRUE(no_model && !no_model->ok());
  EXPECT_EQ(no_model->error(), "no model");
  EXPECT_EQ(ledger_.take_traces().size(), 2u);  // the answered brief and the unreadable one
}

}  // namespace
}  // namespace quorvex::tools
