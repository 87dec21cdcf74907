#include "records/replies/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::records::terminal {
namespace {

TEST(TerminalReplies, EmptyObjectAndArrayGiveEmptyTexts) {
  for (const Json& empty : {Json::object(), Json::array(), Json{{"Answer", "x"}, {"other", 3}}}) {
    auto mid = read_mid_flight_json(empty);
    ASSERT_TRUE(mid.ok()) << empty;
    EXPECT_EQ(mid->action + mid->answer + mid->command + mid->diagnosis + mid->alternative_approach_hint, "");
    ASSERT_TRUE(read_blocked_json(empty).ok());
    ASSERT_TRUE(read_terminal_condense_json(empty).ok());
    auto settlement = read_settlement_json(empty);
    ASSERT_TRUE(settlement.ok());
    EXPECT_EQ(settlement->answer, "");  // `Answer` is not `answer`
  }
}

TEST(TerminalReplies, FieldsKeptAsWritten) {
  auto mid = read_mid_flight_json(Json{{"action", "move_along"}, {"command", "npm ci"}, {"extra", {{"a", 1}}}, {"n", 4}});
  ASSERT_TRUE(mid.ok());
  EXPECT_EQ(mid->action, "move_along");
  EXPECT_EQ(mid->command, "npm ci");
  EXPECT_EQ(mid->answer, "");
  EXPECT_EQ(mid->diagnosis, "");
  EXPECT_EQ(mid->alternative_approach_hint, "");

  auto shouted = read_blocked_json(Json{{"action", "SEND_INPUT"}});
  ASSERT_TRUE(shouted.ok());
  EXPECT_EQ(shouted->action, "SEND_INPUT");  // neither lower-cased nor checked

  auto blocked = read_blocked_json(Json::array({"send_input", "y\n"}));
  ASSERT_TRUE(blocked.ok());
  EXPECT_EQ(blocked->action, "send_input");
  EXPECT_EQ(blocked->input, "y\n");

  auto settlement = read_settlement_json(Json::array({"a", "b", "c"}));
  ASSERT_TRUE(settlement.ok());
  EXPECT_EQ(settlement->answer, "a");
  EXPECT_EQ(settlement->sanitized_command, "b");
  EXPECT_EQ(settlement->result_classification, "c");

  auto condense = read_terminal_condense_json(Json{{"answer", "built"}, {"suggested_next_command", "make test"}});
  ASSERT_TRUE(condense.ok());
  EXPECT_EQ(condense->suggested_next_command, "make test");
}

TEST(TerminalReplies, ErrorTexts) {
  struct Case {
    Result<bool> outcome;
    std::string error;
  };
  auto fails = [](auto result) -> Result<bool> {
    if (result.ok()) return true;
    return Err(result.error());
  };
  const Case cases[] = {
      {fails(read_blocked_json(Json{{"action", nullptr}})), "invalid type: null, expected a string"},
      {fails(read_blocked_json(Json::array({"a", "b", "c"}))), "invalid length 3, expected fewer elements in array"},
      {fails(read_settlement_json(Json{{"result_classification", 3}})), "invalid type: integer `3`, expected a string"},
      {fails(read_settlement_json(Json::array({"a", "b", "c", "d"}))),
       "invalid length 4, expected fewer elements in array"},
      {fails(read_settlement_json(Json("[]"))), "invalid type: string \"[]\", expected struct SettlementJson"},
      {fails(read_mid_flight_json(nullptr)), "invalid type: null, expected struct MidFlightJson"},
      {fails(read_terminal_condense_json(true)), "invalid type: boolean `true`, expected struct CondenseJson"},
      {fails(read_from_text<BlockedReply>(R"({"action": "a", "action": "b"})")),
       "duplicate field `action` at line 1 column 24"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.outcome.ok()) << c.error;
    EXPECT_EQ(c.outcome.error(), c.error);
  }
}

TEST(TerminalReplies, StructuredReplies) {
  struct Case {
    std::string candidate;
    std::string action;
    std::string input;
  } cases[] = {
      {"```json\n{\"action\": \"send_input\", \"input\": \"y\"}\n```", "send_input", "y"},
      {"<think>it asks to confirm</think>\n{\"action\": \"send_input\", \"input\": \"y\"}", "send_input", "y"},
      {"The command waits. {\"action\": \"wait\"} That is all.", "wait", ""},
      {R"({"action": "a", "action": "b"})", "b", ""},  // the text form refuses, the value keeps the last
  };
  for (const auto& c : cases) {
    auto blocked = read_blocked_json_reply(c.candidate);
    ASSERT_TRUE(blocked.ok()) << c.candidate << " -> " << blocked.error();
    EXPECT_EQ(blocked->action, c.action);
    EXPECT_EQ(blocked->input, c.input);
  }
  auto settlement = read_settlement_json_reply(Json("[\"a\", \"b\"]").dump());  // JSON inside a string
  ASSERT_TRUE(settlement.ok());
  EXPECT_EQ(settlement->sanitized_command, "b");
  EXPECT_EQ(read_mid_flight_json_reply("Sure: {\"action\": null}").error(), "invalid type: null, expected a string");
  EXPECT_EQ(read_terminal_condense_json_reply("no json").error(), "expected ident at line 1 column 2");
}

}  // namespace
}  // namespace quorvex::records::terminal
