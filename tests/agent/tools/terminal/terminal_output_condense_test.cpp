// When a terminal output counts as large, what the condense side call is sent, and how its verdict
// (or its absence) becomes the condensed answer.

#include "agent/tools/terminal/terminal_output_condense.h"

#include <gtest/gtest.h>

#include "agent/tools/terminal/terminal_run_fixture.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using quorvex::testing::forced_tool_reply;
using quorvex::testing::ReplyScript;

tools::TerminalEvent with_output(std::string output) {
  tools::TerminalEvent event;
  event.status = "completed";
  event.recent_output = std::move(output);
  return event;
}

TEST(LargeTerminalOutput, CountsTheCharactersTheLineFilterKeeps) {
  const std::string eight = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n";  // 7 characters and a line feed
  const struct {
    std::string output;
    bool large;
  } cases[] = {
      {std::string(32999, 'a'), false},
      {std::string(33000, 'a'), true},
      // 4125 lines of 8 characters, joined: 32999 characters in 61874 bytes.
      {[&] {
         std::string text;
         for (int i = 0; i < 4125; ++i) text += eight;
         return text;
       }(),
       false},
      // Blank lines and lines about dependency folders do not count.
      {std::string(32990, 'a') + "\n\n\n   \nsee node_modules/x/index.js and more text", false},
      {std::string(32990, 'a') + "\nsome more text", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_large_terminal_output(with_output(c.output)), c.large) << c.output.size();
}

TEST(LargeTerminalOutput, TheCondenseInputOrdersItsKeysAndMarksABlankTail) {
  const Json input = records::to_json_value(terminal_condense_input("npm run build", " \n\t"));
  EXPECT_EQ(input["terminal_response_bounded"], "(empty)");
  const std::string text = input.dump();
  EXPECT_TRUE(
      text.starts_with("{\"command\":\"npm run build\",\"instructions\":{\"outcomes\":[\"answer \u2014 what"))
      << text;
  EXPECT_EQ(input["instructions"]["role"],
            "A terminal command produced large output. Condense it for the coding agent.");
  EXPECT_EQ(input["instructions"]["rules"].size(), 3u);
  EXPECT_EQ(records::to_json_value(terminal_condense_input("x", " kept \n"))["terminal_response_bounded"], " kept \n");
}

TEST(LargeTerminalOutput, TheCondenseInputIsWrittenByteForByte) {
  EXPECT_EQ(records::to_json_value(terminal_condense_input("npm run build", "tail\n")).dump(),
            "{\"command\":\"npm run build\",\"instructions\":{\"outcomes\":[\"answer \u2014 what happened, one "
            "concise paragraph (the agent reads this instead of the raw output)\",\"suggested_next_command \u2014 a "
            "better next call, or empty if the command already answered its intent\"],\"role\":\"A terminal "
            "command produced large output. Condense it for the coding agent.\",\"rules\":[\"Do not echo the raw "
            "output; the agent will not see it.\",\"answer must be a faithful summary of what the bounded response "
            "shows.\",\"Only set suggested_next_command when a concrete next call would help; otherwise leave it "
            "empty.\"]},\"terminal_response_bounded\":\"tail\\n\"}");
}

class TerminalOutputCondenseTest : public dispatch::testing::TerminalRunFixture {
 protected:
  CondensedTerminalOutput condense(const tools::TerminalEvent& event,
                                   const std::string& model = "side/model") {
    const tools::SideCallContext calls = side(model);
    return run<CondensedTerminalOutput>(
        [&]() { return condense_terminal_output("npm run build", event, calls); });
  }
};

TEST_F(TerminalOutputCondenseTest, OnlyTheTailIsSentAndTheVerdictIsTrimmed) {
  std::string output;
  for (int i = 0; i < 10000; ++i) output += "\u00e9";  // characters, not bytes, are counted
  output += std::string(30000, 'b');
  provider_.enqueue(ReplyScript::json_reply(
      forced_tool_reply("terminal_output_condense",
                        R"({"answer":" Built, with 2 warnings. ","suggested_next_command":" npm test "})")));
  EXPECT_EQ(condense(with_output(output)), (CondensedTerminalOutput{"Built, with 2 warnings.", "npm test"}));
  const std::string tail = side_inputs().at(0)["terminal_response_bounded"].get<std::string>();
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "\u00e9";
  EXPECT_EQ(tail, expected + std::string(30000, 'b'));
  EXPECT_EQ(side_inputs().at(0)["command"], "npm run build");
}

TEST_F(TerminalOutputCondenseTest, WithoutAUsableAnswerTheFallbackStands) {
  const CondensedTerminalOutput fallback{std::string(kCondenseFallbackAnswer), ""};
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "terminal_output_condense", R"({"answer":"   ","suggested_next_command":"npm test"})")));
  EXPECT_EQ(condense(with_output("x")), fallback);
  provider_.enqueue(ReplyScript::http_error(401, "bad key"));
  EXPECT_EQ(condense(with_output("x")), fallback);
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
  // No side-call model: no request at all.
  EXPECT_EQ(condense(with_output("x"), " "), fallback);
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
}

}  // namespace
}  // namespace quorvex::tools
