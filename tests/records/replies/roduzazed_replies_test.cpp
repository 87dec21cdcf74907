#include "records/replies/roduzazed_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/handback_audit.h"
#include "records/record_json.h"

namespace quorvex::records {
namespace {

template <class T>
std::string roduzazed_error_of(const Result<T>& result) {
  return result.ok() ? std::string("(read)") : result.error();
}

constexpr const char* kFourVerdicts =
    "one of `hand_back`, `hand_back_with_gaps`, `keep_working`, `hand_back_blocked`";

TEST(JoinArtifact, Reads) {
  auto empty = read_join_artifact(Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->lookahead_still_valid);
  EXPECT_TRUE(empty->must_resolve_first.empty());

  auto full = read_join_artifact(Json{{"lookaheadStillValid", true}, {"mustResolveFirst", {"fix the import"}}});
  ASSERT_TRUE(full.ok());
  EXPECT_TRUE(full->lookahead_still_valid);
  EXPECT_EQ(full->must_resolve_first, std::vector<std::string>{"fix the import"});

  auto array = read_join_artifact(Json::array({true}));
  ASSERT_TRUE(array.ok());
  EXPECT_TRUE(array->lookahead_still_valid);
}

TEST(IntentMint, Reads) {
  auto empty_texts = read_intent_mint(Json{{"outcome_intent", ""}, {"handback_trigger", ""}, {"receipt_must_contain", ""}});
  ASSERT_TRUE(empty_texts.ok());
  auto array = read_intent_mint(Json::array({"ship it", "Hand back when tests pass.", "the test run"}));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->handback_trigger, "Hand back when tests pass.");
  EXPECT_EQ(array->receipt_must_contain, "the test run");
}

TEST(InterjectMint, Reads) {
  auto mint = read_interject_mint(Json{{"why", "w"}, {"process_change", ""}, {"added_knowledge", "k"},
                                       {"address_immediately", "a"}, {"extra", nullptr}});
  ASSERT_TRUE(mint.ok());
  EXPECT_EQ(mint->why, "w");
  EXPECT_EQ(mint->added_knowledge, "k");
  EXPECT_EQ(mint->address_immediately, "a");
}

TEST(RoduzazedReplies, ErrorTexts) {
  struct Case {
    std::string outcome;
    std::string error;
  };
  const Case cases[] = {
      {roduzazed_error_of(read_join_artifact(Json{{"mustResolveFirst", "fix it"}})),
       "invalid type: string \"fix it\", expected a sequence"},
      {roduzazed_error_of(read_join_artifact(Json{{"lookaheadStillValid", true}, {"mustResolveFirst", {"a", 3}}})),
       "invalid type: integer `3`, expected a string"},
      {roduzazed_error_of(read_join_artifact(Json{{"mustResolveFirst", nullptr}})), "invalid type: null, expected a sequence"},
      {roduzazed_error_of(read_join_artifact(Json{{"lookaheadStillValid", "false"}})),
       "invalid type: string \"false\", expected a boolean"},
      {roduzazed_error_of(read_join_artifact(Json::array({false, Json::array(), 1}))),
       "invalid length 3, expected fewer elements in array"},
      {roduzazed_error_of(read_intent_mint(Json{{"outcome_intent", "x"}, {"handback_trigger", "y"}})),
       "missing field `receipt_must_contain`"},
      {roduzazed_error_of(read_intent_mint(Json{{"outcome_intent", "x"}})), "missing field `handback_trigger`"},
      {roduzazed_error_of(read_intent_mint(Json{{"outcomeIntent", "x"}, {"handbackTrigger", "y"}, {"receiptMustContain", "z"}})),
       "missing field `outcome_intent`"},
      {roduzazed_error_of(read_intent_mint(Json::array({"a", "b"}))), "invalid length 2, expected struct IntentMint with 3 elements"},
      {roduzazed_error_of(read_interject_mint(Json{{"why", "w"}, {"process_change", nullptr}})),
       "invalid type: null, expected a string"},
      {roduzazed_error_of(read_interject_mint(Json::array({"a", "b", "c"}))),
       "invalid length 3, expected struct InterjectMint with 4 elements"},
      {roduzazed_error_of(read_interject_mint(Json::object())), "missing field `why`"},
      {roduzazed_error_of(read_interject_mint(42)), "invalid type: integer `42`, expected struct InterjectMint"},
      {roduzazed_error_of(read_handback_audit(Json{{"focus", "x"}})), "missing field `verdict`"},
      {roduzazed_error_of(read_handback_audit(Json{{"verdict", "done"}})),
       std::string("unknown variant `done`, expected ") + kFourVerdicts},
      {roduzazed_error_of(read_handback_audit(Json::array())), "invalid length 0, expected struct HandbackAudit with 5 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome, c.error);
}

TEST(RoduzazedReplies, StructuredReplies) {
  const std::string intent =
      R"({"outcome_intent": "o", "handback_trigger": "Hand back when the page loads.", "receipt_must_contain": "r"})";
  for (const std::string& candidate : {intent, "```json\n" + intent + "\n```", "<think>aim</think>" + intent,
                                       "Intent follows.\n" + intent + "\nDone.", Json(intent).dump()}) {
    auto mint = read_intent_mint_reply(candidate);
    ASSERT_TRUE(mint.ok()) << candidate << " -> " << mint.error();
    EXPECT_EQ(mint->handback_trigger, "Hand back when the page loads.");
  }
  // A missing field found in the value form carries no position.
  EXPECT_EQ(read_intent_mint_reply(R"(Here: {"outcome_intent": "o"})").error(), "missing field `handback_trigger`");
  EXPECT_EQ(read_interject_mint_reply(R"({"why": "w"})").error(), "missing field `process_change`");

  auto join = read_join_artifact_reply("```\n{\"lookaheadStillValid\": true, \"mustResolveFirst\": []}\n```");
  ASSERT_TRUE(join.ok());
  EXPECT_TRUE(join->lookahead_still_valid);

  auto audit = read_handback_audit_reply(R"(<think>check</think>{"verdict": {"hand_back": null}, "why": "done"})");
  ASSERT_TRUE(audit.ok());
  EXPECT_EQ(audit->verdict, HandbackVerdict::kHandBack);
  EXPECT_EQ(audit->why, "done");
}

}  // namespace
}  // namespace quorvex::records
