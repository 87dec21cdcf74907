// The questions of a turn run for the Roduzazed, posed as text: which prompts and option labels the
// text keeps, and what the round output carries for the turn loop.

#include "agent/tools/ask/ask_arm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

tools::ToolRoundOutput posed(const Json& questions, const std::optional<std::string>& assistant = std::nullopt) {
  tools::ToolRoundOutput output;
  pose_question_to_proxy(read_ask_input(Json{{"questions", questions}}), assistant,
                         tools::ToolCall{"a1", "user_ask_question", "t1", Json::object()}, output);
  return output;
}

TEST(AskProxy, TheQuestionTextKeepsPromptsAndLabels) {
  const Json questions = Json::array({
      Json{{"id", "q1"},
           {"prompt", "  "},
           {"options", Json::array({Json{{"id", "a"}, {"label", ""}}, Json{{"id", "b"}}})}},
      Json{{"id", 9}, {"question", " Numbered? "}, {"options", Json::array({Json{{"label", "Yes"}}})}},
      Json{{"id", "q3"}, {"prompt", 5}},
  });
  const tools::ToolRoundOutput output = posed(questions);
  const std::string text = "- b\n\nNumbered?\n- Yes";
  ASSERT_EQ(output.results.size(), 1u);
  EXPECT_EQ(output.results[0].body["content"], text);
  // The numbered question is left out of the records; the blank prompts fall back to the ids.
  EXPECT_EQ(output.results[0].body["questions"],
            (Json::array({Json{{"id", "q1"}, {"prompt", "q1"}}, Json{{"id", "q3"}, {"prompt", "q3"}}})));
  EXPECT_EQ(output.receipts[0].result, text);
  EXPECT_EQ(output.receipts[0].observation["posedToProxy"], true);
  EXPECT_TRUE(output.seal_turn);
  EXPECT_EQ(output.architecture_owned_response, text);
}

TEST(AskProxy, WithoutABlockTheTextSaysAQuestionWasAsked) {
  for (const Json& questions : {Json::array(), Json("not a list"), Json::array({Json{{"id", "q"}}})}) {
    const tools::ToolRoundOutput output = posed(questions, "   ");
    EXPECT_EQ(output.results[0].body["content"], "The coding agent asked a question.");
    EXPECT_EQ(output.architecture_owned_response, "The coding agent asked a question.");
  }
}

}  // namespace
}  // namespace quorvex::tools
