#include "records/replies/turn_gate_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::records::turn_gate {
namespace {

TEST(TurnGateReplies, EmptyRepliesGiveEmptyTexts) {
  for (const Json& empty : {Json::object(), Json::array(), Json{{"unknown", {1, 2}}}}) {
    auto gate = read_quality_gate_reply(empty);
    ASSERT_TRUE(gate.ok()) << empty;
    EXPECT_EQ(gate->transition + gate->verdict + gate->next_pass + gate->agent_instruction, "");
    auto bailout = read_bailout_json(empty);
    ASSERT_TRUE(bailout.ok());
    EXPECT_EQ(bailout->decisions + bailout->next_move, "");
    auto condense = read_reasoning_condense_json(empty);
    ASSERT_TRUE(condense.ok());
    EXPECT_EQ(condense->condensed, "");
  }
  auto condense = read_reasoning_condense_json(Json{{"condensed", ""}});
  ASSERT_TRUE(condense.ok());
  EXPECT_EQ(condense->condensed, "");
}

TEST(TurnGateReplies, FieldsKeptAsWritten) {
  // The gate prompt's own sample reply.
  auto sample = read_from_text<QualityGateVerdict>(
      R"({"transition":"","verdict":"acceptable","next_pass":"","agent_instruction":""})");
  ASSERT_TRUE(sample.ok());
  EXPECT_EQ(sample->verdict, "acceptable");
  EXPECT_EQ(sample->transition + sample->next_pass + sample->agent_instruction, "");

  auto dashed = read_quality_gate_reply(Json{{"verdict", "Polish-only"}});
  ASSERT_TRUE(dashed.ok());
  EXPECT_EQ(dashed->verdict, "Polish-only");

  auto great = read_quality_gate_reply(Json{{"verdict", "great"}});
  ASSERT_TRUE(great.ok());
  EXPECT_EQ(great->verdict, "great");

  auto pair = read_quality_gate_reply(Json::array({"I am checking the export.", "redo"}));
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair->transition, "I am checking the export.");
  EXPECT_EQ(pair->verdict, "redo");
  EXPECT_EQ(pair->next_pass + pair->agent_instruction, "");

  auto bailout = read_bailout_json(Json{{"decisions", "use the cache"}, {"next_move", "edit a.ts"}});
  ASSERT_TRUE(bailout.ok());
  EXPECT_EQ(bailout->decisions, "use the cache");
  EXPECT_EQ(bailout->next_move, "edit a.ts");
}

TEST(TurnGateReplies, ErrorTexts) {
  struct Case {
    std::string outcome;
    std::string error;
  };
  auto error_of = [](auto result) { return result.ok() ? std::string("(read)") : result.error(); };
  const Case cases[] = {
      {error_of(read_quality_gate_reply(Json{{"verdict", nullptr}})), "invalid type: null, expected a string"},
      {error_of(read_quality_gate_reply(Json{{"verdict", 1}})), "invalid type: integer `1`, expected a string"},
      // Keys are visited in byte order: agent_instruction before verdict.
      {error_of(read_quality_gate_reply(Json{{"verdict", 1}, {"agent_instruction", false}})),
       "invalid type: boolean `false`, expected a string"},
      {error_of(read_quality_gate_reply(Json::array({"a", "b", "c", "d", "e"}))),
       "invalid length 5, expected fewer elements in array"},
      {error_of(read_bailout_json(Json{{"decisions", "x"}, {"next_move", {"a", "b"}}})),
       "invalid type: sequence, expected a string"},
      {error_of(read_reasoning_condense_json("text")), "invalid type: string \"text\", expected struct CondenseJson"},
      {error_of(read_bailout_json(7)), "invalid type: integer `7`, expected struct BailoutJson"},
      {error_of(read_from_text<QualityGateVerdict>("{\"verdict\": \"redo\",\n \"verdict\": \"redo\"}")),
       "duplicate field `verdict` at line 2 column 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome, c.error);
}

TEST(TurnGateReplies, StructuredReplies) {
  const std::string reply = R"({"transition": "Checking.", "verdict": "redo", "agent_instruction": "fix it"})";
  const std::string candidates[] = {
      reply,
      "```json\n" + reply + "\n```",
      "<think>the export is broken</think>\n" + reply,
      "Here is my rating: " + reply + "\nThanks.",
      Json(reply).dump(),
  };
  for (const auto& candidate : candidates) {
    auto gate = read_quality_gate_json_reply(candidate);
    ASSERT_TRUE(gate.ok()) << candidate << " -> " << gate.error();
    EXPECT_EQ(gate->verdict, "redo");
    EXPECT_EQ(gate->agent_instruction, "fix it");
  }
  auto bailout = read_bailout_json_reply("<THINK>long</THINK>{\"decisions\": \"d\", \"next_move\": \"m\"}");
  ASSERT_TRUE(bailout.ok());
  EXPECT_EQ(bailout->next_move, "m");
  auto condense = read_reasoning_condense_json_reply("~~~\n{\"condensed\": \"short\"}\n~~~");
  ASSERT_TRUE(condense.ok());
  EXPECT_EQ(condense->condensed, "short");
}

}  // namespace
}  // namespace quorvex::records::turn_gate
