// The whiteboard scene service's reply and the text readers of the side calls'
// structured replies (outcome truth, design tropes, web research summary).

#include "records/replies/scene_script_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/replies/preparation_replies.h"
#include "records/replies/research_replies.h"

namespace quorvex::records {
namespace {

template <class T>
std::string scene_script_error_of(const Result<T>& result) {
  return result.ok() ? std::string("(read)") : result.error();
}

// `depth` nested arrays: "[[...]]".
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DrawScenesReply, EmptyObjectTakesEveryDefault) {
  auto reply = read_scene_script_reply(" {} \n");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error, "");
  EXPECT_FALSE(reply->scene_script || reply->scene_script_camel || reply->scene || reply->assets ||
               reply->draw_plan);
  EXPECT_FALSE(reply->scene_count || reply->scene_count_camel);
}

TEST(DrawScenesReply, KeepsBothSpellingsAndAnyValue) {
  auto reply = read_scene_script_reply(R"({
    "ok": true, "error": "none", "scene_script": {"a": [1, 2]}, "sceneScript": "text",
    "scene": [true, null], "scene_count": -2, "sceneCount": 7, "assets": 1.5, "drawPlan": false,
    "SceneCount": "ignored", "scene-count": "ignored", "extra": {"deep": [[{}]]}
  })");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->error, "none");
  EXPECT_EQ(reply->scene_script, Json::parse(R"({"a": [1, 2]})"));
  EXPECT_EQ(reply->scene_script_camel, Json("text"));
  EXPECT_EQ(reply->scene, Json::parse("[true, null]"));
  EXPECT_EQ(reply->scene_count, -2);
  EXPECT_EQ(reply->scene_count_camel, 7);
  EXPECT_EQ(reply->assets, Json(1.5));
  EXPECT_EQ(reply->draw_plan, Json(false));
}

TEST(DrawScenesReply, NullLeavesOptionalFieldsEmpty) {
  auto reply = read_scene_script_reply(
      R"({"scene_script": null, "sceneScript": null, "scene": null, "scene_count": null, "sceneCount": null,
          "assets": null, "drawPlan": null})");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_FALSE(reply->scene_script || reply->scene_script_camel || reply->scene || reply->assets ||
               reply->draw_plan);
  EXPECT_FALSE(reply->scene_count || reply->scene_count_camel);
}

TEST(DrawScenesReply, ArrayFormTakesFieldsInOrder) {
  auto reply = read_scene_script_reply(R"([true, "e", {"s": 1}])");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->error, "e");
  EXPECT_EQ(reply->scene_script, Json::parse(R"({"s": 1})"));
  EXPECT_FALSE(reply->scene_script_camel);
}

TEST(DrawScenesReply, NestingIsLimited) {
  // The record's own object is the first level: 127 levels read, 128 do not.
  EXPECT_TRUE(read_scene_script_reply(R"({"scene": )" + nested_arrays(126) + "}").ok());
  EXPECT_EQ(scene_script_error_of(read_scene_script_reply(R"({"scene": )" + nested_arrays(127) + "}")),
            "recursion limit exceeded at line 1 column 137");
  EXPECT_TRUE(read_scene_script_reply(nested_arrays(1)).ok());
}

TEST(StructuredReplyTexts, ReadErrors) {
  const struct {
    std::string outcome;
    std::string error;
  } cases[] = {
      {scene_script_error_of(read_scene_script_reply("")), "EOF while parsing a value at line 1 column 0"},
      {scene_script_error_of(read_scene_script_reply(" \n\t")), "EOF while parsing a value at line 2 column 1"},
      {scene_script_error_of(read_scene_script_reply(R"("scene")")),
       "invalid type: string \"scene\", expected struct DrawScenesReply at line 1 column 7"},
      {scene_script_error_of(read_scene_script_reply(R"({"ok": null})")),
       "invalid type: null, expected a boolean at line 1 column 11"},
      {scene_script_error_of(read_scene_script_reply(R"({"error": null})")),
       "invalid type: null, expected a string at line 1 column 14"},
      {scene_script_error_of(read_scene_script_reply(R"({"scene_count": 3.0})")),
       "invalid type: floating point `3.0`, expected i64 at line 1 column 19"},
      {scene_script_error_of(read_scene_script_reply(R"({"sceneCount": 9223372036854775808})")),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 34"},
      {scene_script_error_of(read_scene_script_reply(R"({"ok": true, "ok": false})")), "duplicate field `ok` at line 1 column 17"},
      {scene_script_error_of(read_scene_script_reply("{\"ok\": true}\n```")), "trailing characters at line 2 column 1"},
      {scene_script_error_of(read_scene_script_reply(R"({"ok": true} {"ok": true})")),
       "trailing characters at line 1 column 14"},
      {scene_script_error_of(read_scene_script_reply(R"([true, "", 1, 2, 3, 4, 5, 6, 7, 8])")),
       "trailing characters at line 1 column 33"},
      {scene_script_error_of(read_outcome_truth_record(R"(["truth", true])")),
       "invalid type: string \"truth\", expected a sequence at line 1 column 8"},
      {scene_script_error_of(read_design_tropes_record(R"({"designTropesToAvoid": [{"trope": "a"}, {"whyBad": "b"}]})")),
       "missing field `trope` at line 1 column 56"},
      {scene_script_error_of(read_design_tropes_record(R"({"designTropesToAvoid": [[]]})")),
       "invalid length 0, expected struct DesignTropeEntry with 2 elements at line 1 column 27"},
      {scene_script_error_of(read_web_research_summary(R"({"brief": "a", "brief": "b"})")),
       "duplicate field `brief` at line 1 column 22"},
      {scene_script_error_of(read_web_research_summary(R"({"sources": ["https://x"]})")),
       "invalid type: string \"https://x\", expected struct SummarySource at line 1 column 24"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome, c.error);
}

TEST(StructuredReplyTexts, OutcomeTruth) {
  auto empty = read_outcome_truth_record("{}");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty->what_should_be_true.empty());
  EXPECT_FALSE(empty->has_ui_surface);

  auto array = read_outcome_truth_record(R"([["a", "b"], true, "walk away"])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->what_should_be_true, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(array->has_ui_surface);
  EXPECT_EQ(array->walk_away_with, "walk away");
  EXPECT_EQ(array->must_do + array->can_stop_them, "");

  // Keys are matched exactly: another spelling is skipped and its field defaulted.
  auto spelled = read_outcome_truth_record(R"({"WhatShouldBeTrue": ["x"], "must-do": "y", "mustDo": "z"})");
  ASSERT_TRUE(spelled.ok()) << spelled.error();
  EXPECT_TRUE(spelled->what_should_be_true.empty());
  EXPECT_EQ(spelled->must_do, "z");
}

TEST(StructuredReplyTexts, DesignTropes) {
  auto tropes = read_design_tropes_record(R"({"designTropesToAvoid": [{"trope": "a"}, ["b", "c"]]})");
  ASSERT_TRUE(tropes.ok()) << tropes.error();
  ASSERT_EQ(tropes->design_tropes_to_avoid.size(), 2u);
  EXPECT_EQ(tropes->design_tropes_to_avoid[0].why_bad, "");
  EXPECT_EQ(tropes->design_tropes_to_avoid[1].why_bad, "c");
  auto empty = read_design_tropes_record("{}");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty->design_tropes_to_avoid.empty());
}

TEST(StructuredReplyTexts, WebResearchSummary) {
  auto summary = read_web_research_summary(
      R"({"brief": "b", "sources": [{"url": "https://a"}, {"title": "T", "url": "https://b"}]})");
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary->brief, "b");
  ASSERT_EQ(summary->sources.size(), 2u);
  EXPECT_EQ(summary->sources[0].title, "");
  EXPECT_EQ(summary->sources[0].url, "https://a");
  EXPECT_EQ(summary->sources[1].title, "T");
  auto empty = read_web_research_summary("{}");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty->brief, "");
  EXPECT_TRUE(empty->sources.empty());
}

}  // namespace
}  // namespace quorvex::records
