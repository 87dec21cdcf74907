#include "records/replies/research_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"

namespace quorvex::records {
namespace {

template <class T>
std::string research_error_of(const Result<T>& result) {
  return result.ok() ? std::string("(read)") : result.error();
}

TEST(ResearchReplies, EmptyRepliesAreCompleteRecords) {
  for (const Json& empty : {Json::object(), Json::array()}) {
    auto brief = read_brief_json(empty);
    ASSERT_TRUE(brief.ok());
    EXPECT_EQ(brief->query_response + brief->confidence, "");
    EXPECT_TRUE(brief->evidence.empty());
    EXPECT_TRUE(brief->open_questions.empty());
    auto summary = read_summary_json(empty);
    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary->sources.empty());
    auto hunt = read_hunt_json(empty);
    ASSERT_TRUE(hunt.ok());
    EXPECT_TRUE(hunt->queries.empty() && hunt->paths.empty());
  }
}

TEST(ResearchReplies, Reads) {
  auto summary = read_summary_json(Json::parse(R"({"brief": "b", "sources": [{"title": "t"}, ["t2", "u2"], {"url": "u"}]})"));
  ASSERT_TRUE(summary.ok());
  ASSERT_EQ(summary->sources.size(), 3u);
  EXPECT_EQ(summary->sources[0].url, "");
  EXPECT_EQ(summary->sources[1].url, "u2");
  EXPECT_EQ(summary->sources[2].title, "");

  auto hunt = read_hunt_json(Json{{"queries", {"login flow"}}});
  ASSERT_TRUE(hunt.ok());
  EXPECT_EQ(hunt->queries, std::vector<std::string>{"login flow"});
  EXPECT_TRUE(hunt->paths.empty());
  std::vector<std::string> ten(10, "q");
  ten.push_back("");
  auto many = read_hunt_json(Json{{"queries", ten}});
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(many->queries, ten);  // no bound, blanks and duplicates kept

  auto brief = read_brief_json(Json{{"confidence", "fairly sure"}, {"evidence", {{{"path", "src/a.ts"}}}}});
  ASSERT_TRUE(brief.ok());
  EXPECT_EQ(brief->confidence, "fairly sure");
  ASSERT_EQ(brief->evidence.size(), 1u);
  EXPECT_EQ(brief->evidence[0].summary, "");
  EXPECT_EQ(brief->evidence[0].path, "src/a.ts");

  // camelCase keys are not this record's: skipped.
  auto camel = read_brief_json(Json{{"queryResponse", "a"}, {"openQuestions", {"q"}}});
  ASSERT_TRUE(camel.ok());
  EXPECT_EQ(camel->query_response, "");
  EXPECT_TRUE(camel->open_questions.empty());
}

TEST(ResearchReplies, ErrorTexts) {
  struct Case {
    std::string outcome;
    std::string error;
  };
  const Case cases[] = {
      {research_error_of(read_brief_json(Json{{"confidence", 0.8}})), "invalid type: floating point `0.8`, expected a string"},
      {research_error_of(read_brief_json(Json{{"confidence", 1}})), "invalid type: integer `1`, expected a string"},
      {research_error_of(read_brief_json(Json::array({"a", Json::array(), "c", Json::array(), "e"}))),
       "invalid length 5, expected fewer elements in array"},
      {research_error_of(read_brief_json(Json{{"evidence", {"src/a.ts"}}})),
       "invalid type: string \"src/a.ts\", expected struct BriefEvidence"},
      {research_error_of(read_summary_json(Json{{"sources", {"https://x"}}})),
       "invalid type: string \"https://x\", expected struct SummarySource"},
      {research_error_of(read_summary_json(Json{{"brief", nullptr}})), "invalid type: null, expected a string"},
      {research_error_of(read_hunt_json(Json{{"paths", nullptr}})), "invalid type: null, expected a sequence"},
      {research_error_of(read_hunt_json(Json{{"paths", "src/a.ts"}})), "invalid type: string \"src/a.ts\", expected a sequence"},
      {research_error_of(read_hunt_json(Json{{"queries", {"a", 2, "c"}}})), "invalid type: integer `2`, expected a string"},
      {research_error_of(read_hunt_json(Json::array({"one"}))), "invalid type: string \"one\", expected a sequence"},
      {research_error_of(read_summary_source(false)), "invalid type: boolean `false`, expected struct SummarySource"},
      {research_error_of(read_brief_evidence(Json::array({"s", "p", "x"}))), "invalid length 3, expected fewer elements in array"},
      {research_error_of(read_from_text<HuntReply>(R"({"paths": [], "paths": []})")), "duplicate field `paths` at line 1 column 21"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome, c.error);
}

TEST(ResearchReplies, StructuredReplies) {
  const std::string hunt = R"({"queries": ["auth"], "paths": ["src/auth.ts"]})";
  for (const std::string& candidate : {hunt, "```json\n" + hunt + "\n```", "<think>look at auth</think>\n" + hunt,
                                       "Plan: " + hunt + " (two reads)", Json(hunt).dump(),
                                       "\xE2\x80\x8B" + hunt}) {
    auto out = read_hunt_json_reply(candidate);
    ASSERT_TRUE(out.ok()) << candidate << " -> " << out.error();
    EXPECT_EQ(out->paths, std::vector<std::string>{"src/auth.ts"});
  }
  auto brief = read_brief_json_reply(
      "```json\n{\"query_response\": \"a\", \"evidence\": [[\"shows it\", \"src/a.ts\"]], \"confidence\": \"high\"}\n```");
  ASSERT_TRUE(brief.ok());
  EXPECT_EQ(brief->evidence[0].summary, "shows it");
  EXPECT_EQ(brief->confidence, "high");
  EXPECT_EQ(read_summary_json_reply("Summary: {\"sources\": \"x\"}").error(),
            "invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(read_summary_json_reply("I found {nothing}. {\"brief\": \"b\"}").error(), "expected value at line 1 column 1");
}

}  // namespace
}  // namespace quorvex::records
