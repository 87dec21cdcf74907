// The web research summary side call: its prompt and schema, its one forced request to a scripted
// provider, the brief it renders, and the failures the research falls back from.

#include "agent/research/web/web_research_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/research/side_call/research_side_call_fixture.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using testing::ReplyScript;

const std::vector<std::string> kLookups{"tokio spawn"};
const std::vector<tools::WebLookup> kSerps{
    {"tokio spawn", {{"Spawning", "https://tokio.rs/spawning", "Use spawn.", "tokio.rs/spawning", ""}}}};
// The parameters of the summarizer's forced function: {brief, sources: [{title, url}]}, all required.
const Json kSummarySchema = Json::parse(R"({
    "type": "object", "additionalProperties": false, "required": ["brief", "sources"],
    "properties": {
      "brief": {"type": "string"},
      "sources": {"type": "array", "items": {
        "type": "object", "additionalProperties": false, "required": ["title", "url"],
        "properties": {"title": {"type": "string"}, "url": {"type": "string"}}}}}})");

const std::vector<tools::WebResearchPage> kPages{
    {"https://tokio.rs/spawning", "Spawning", "Home | Docs\ntokio::spawn runs a task.", std::nullopt, true},
    {"https://gone.example", "", "", "timed out", false}};

TEST(WebResearchSummaryPrompt, MessagesAreTheSummarizersOwn) {
  const std::string system = web_research_summary_system_message();
  EXPECT_TRUE(
      system.starts_with("You are Vantor's web research summarizer.\nPrefer opened page text as ground "
                         "truth."));
  EXPECT_TRUE(system.ends_with("\nPut the most relevant source URLs in sources (from the provided pages/SERP only)."));
  EXPECT_EQ(std::count(system.begin(), system.end(), '\n'), 6);
  EXPECT_NE(system.find("Strip nav chrome, cookie banners, and boilerplate — keep APIs"), std::string::npos);

  EXPECT_EQ(web_research_summary_user_message({"a", "b"}, {{"a", {}}}, {kPages[1]}),
            "Lookups:\n1. a\n2. b\n\nOpened page text (JSON):\n"
            "{\n  \"pages\": [\n    {\n      \"error\": \"timed out\",\n      \"index\": 1,\n      \"ok\": false,\n"
            "      \"query\": null,\n      \"text\": null,\n      \"title\": \"\",\n"
            "      \"url\": \"https://gone.example\"\n    }\n  ]\n}\n\n"
            "Original SERP cards (JSON, fallback only):\n"
            "{\n  \"lookups\": [\n    {\n      \"query\": \"a\",\n      \"results\": []\n    }\n  ]\n}");
}

class WebResearchSummary : public ResearchSideCallTest {
 protected:
  std::optional<Result<std::string>> summarize(ResearchSideCalls calls) {
    return run<Result<std::string>>([calls]() { return summarize_web_research(kLookups, kSerps, kPages, calls); });
  }
};

TEST_F(WebResearchSummary, TheForcedAnswerIsRenderedWithItsSourcesAndTraced) {
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "web_research_summary",
      R"({"brief":"- `tokio::spawn` runs a task.","sources":[{"title":"Spawning","url":"https://tokio.rs/spawning"}]})")));
  auto summary = summarize(calls());
  ASSERT_TRUE(summary && summary->ok()) << (summary ? summary->error() : "hung");
  EXPECT_EQ(**summary,
            "# Web Research: tokio spawn\n\n- `tokio::spawn` runs a task.\n\n## Sources\n1. "
            "[Spawning](https://tokio.rs/spawning)");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["model"], "vendor/model");
  EXPECT_EQ(body["temperature"], 0.0);
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["tools"][0]["function"]["name"], "web_research_summary");
  EXPECT_EQ(body["tools"][0]["function"]["description"], "Emit the result. No commentary.");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"], kSummarySchema);
  EXPECT_EQ(body["tool_choice"]["function"]["name"], "web_research_summary");
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0], (Json{{"role", "system"}, {"content", web_research_summary_system_message()}}));
  EXPECT_EQ(body["messages"][1]["content"], web_research_summary_user_message(kLookups, kSerps, kPages));
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer key-1");

  const Json traces = records::to_json_value(ledger_.take_traces());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0]["sideCallTitle"], "WEB RESEARCH SUMMARY");
  EXPECT_EQ(traces[0]["sideCallSchemaName"], "web_research_summary");
  EXPECT_EQ(traces[0]["requestBody"]["model"], "vendor/model");
  EXPECT_FALSE(traces[0].contains("error"));
  EXPECT_EQ(ledger_.usage().total_tokens, 35u);
  EXPECT_DOUBLE_EQ(ledger_.usage().cost, 0.25);
}

TEST_F(WebResearchSummary, AnAnswerInTheContentIsReadWhenTheArgumentsAreNot) {
  Json reply = forced_tool_reply("web_research_summary", "{not json");
  reply["choices"][0]["message"]["content"] = "```json\n{\"brief\":\"From content.\",\"sources\":[]}\n```";
  provider_.enqueue(ReplyScript::json_reply(reply));
  auto summary = summarize(calls());
  ASSERT_TRUE(summary && summary->ok()) << (summary ? summary->error() : "hung");
  EXPECT_EQ(**summary, "# Web Research: tokio spawn\n\nFrom content.");
}

TEST_F(WebResearchSummary, MalformedAnswersAreRetriedThenTheReadingErrorEndsIt) {
  for (const char* arguments : {R"({"brief": "cut)", R"({"brief": 3, "sources": []})", "[1, 2]"}) {
    provider_.enqueue(ReplyScript::json_reply(forced_tool_reply("web_research_summary", arguments)));
  }
  auto summary = summarize(calls());
  ASSERT_TRUE(summary && !summary->ok());
  EXPECT_TRUE(summary->error().starts_with("invalid structured output: ")) << summary->error();
  EXPECT_TRUE(summary->error().ends_with(" (finish_reason=tool_calls)")) << summary->error();
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  const Json traces = records::to_json_value(ledger_.take_traces());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0]["error"], summary->error());
  EXPECT_EQ(ledger_.usage(), llm::LlmUsage{});
}

TEST_F(WebResearchSummary, NoModelFinalErrorsAndCancellationEndItEarly) {
  auto no_model = summarize(calls("   "));
  ASSERT_TRUE(no_model && !no_model->ok());
  EXPECT_EQ(no_model->error(), "no model");
  EXPECT_TRUE(provider_.chat_requests().empty());
  EXPECT_TRUE(ledger_.take_traces().empty());

  provider_.enqueue(ReplyScript::http_error(402, R"({"error":{"message":"no credits"}})"));
  auto final_error = summarize(calls());
  ASSERT_TRUE(final_error && !final_error->ok());
  EXPECT_TRUE(final_error->error().starts_with("vantor.credits_required:")) << final_error->error();
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  EXPECT_EQ(ledger_.take_traces().size(), 1u);

  cancel_.cancel();
  auto stopped = summarize(calls());
  ASSERT_TRUE(stopped && !stopped->ok());
  EXPECT_EQ(stopped->error(), "stopped");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  const Json traces = records::to_json_value(ledger_.take_traces());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0]["error"], "stopped");
}

}  // namespace
}  // namespace quorvex::tools
