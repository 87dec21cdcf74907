// The user's answers read against the ask tool's questions, and the result the model reads.

#include "agent/tools/ask/ask_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_unit.h"
#include "agent/tools/ask/ask_tool.h"

namespace quorvex::tools {
namespace {

const Json kQuestions = Json::array({
    Json{{"id", " color "},
         {"prompt", "Which color?"},
         {"options", Json::array({Json{{"id", "r"}, {"label", "Red"}}, Json{{"id", "g"}}})}},
    Json{{"id", "size"}, {"question", "How big?"}},
    Json{{"id", "blank"}, {"prompt", "  "}},
    Json{{"id", 7}, {"prompt", "Numbered"}},
    Json{{"id", ""}, {"prompt", ""}},
});

TEST(AskAnswers, AnswersAreReadAgainstTheQuestions) {
  struct Case {
    const char* name;
    Json answers;
    Json records;
    std::string summary;
  };
  const Json listed = Json::array({Json{{"id", "color"}, {"prompt", "Which color?"}},
                                   Json{{"id", "size"}, {"prompt", "How big?"}},
                                   Json{{"id", "blank"}, {"prompt", "blank"}}});
  const std::vector<Case> cases = {
      {"no answers", Json::object(), listed, ""},
      {"answers not an object", Json::array({1}), listed, ""},
      {"one option answer", Json{{"color", {{"type", " option "}, {"optionIds", {"r", "g"}}}}},
       Json::array({Json{{"id", "color"}, {"prompt", "Which color?"}, {"answer", "Red, g"}},
                    Json{{"id", "size"}, {"prompt", "How big?"}}, Json{{"id", "blank"}, {"prompt", "blank"}}}),
       "Red, g"},
      {"two answers, one unknown type",
       Json{{"color", {{"type", "option"}, {"optionIds", {"nope"}}}},
            {"size", {{"type", "other"}, {"text", " huge "}}},
            {"blank", {{"type", "free"}, {"text", "x"}}}},
       Json::array({Json{{"id", "color"}, {"prompt", "Which color?"}, {"answer", "nope"}},
                    Json{{"id", "size"}, {"prompt", "How big?"}, {"answer", "huge"}},
                    Json{{"id", "blank"}, {"prompt", "blank"}}}),
       "color: nope; size: huge"},
      {"an answer to the empty id", Json{{"", {{"type", "other"}, {"text", "hidden"}}}},
       Json::array({Json{{"id", "color"}, {"prompt", "Which color?"}}, Json{{"id", "size"}, {"prompt", "How big?"}},
                    Json{{"id", "blank"}, {"prompt", "blank"}}, Json{{"answer", "hidden"}}}),
       "hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AskAnswers read = parse_ask_question(read_ask_input(Json{{"questions", kQuestions}}).asked,
                                               read_ask_window_reply(Json{{"answers", c.answers}}).given);
    EXPECT_EQ(records::to_json_value(read.records), c.records);
    EXPECT_EQ(read.summary, c.summary);
  }
  EXPECT_TRUE(parse_ask_question(read_ask_input(Json{{"questions", Json::object()}}).asked, {}).records.empty());
}

TEST(AskAnswers, TheResultCarriesContentOrError) {
  const ToolCall call{"a1", "ask_question", "t1", Json{{"questions", Json::array()}}};
  const Json head{{"id", "a1"},
                  {"name", "ask_question"},
                  {"transportToolCallId", "t1"},
                  {"emittedArguments", {{"questions", Json::array()}}},
                  {"wireKind", "ask"}};
  Json answered = head;
  answered["questions"] = Json::array({Json{{"id", "q"}}});
  answered["content"] = "yes";
  EXPECT_EQ(tool_result_json(build_ask_result(call, {{AskedQuestion{"q", "", "", ""}}, "yes", std::nullopt})),
            answered);
  Json failed = head;
  failed["questions"] = Json::array();
  failed["error"] = "";
  EXPECT_EQ(tool_result_json(build_ask_result(call, {{}, "", ""})), failed);
}


// The result keeps its body as read back as its answer: its receipt and the text the model reads are the
// same read from it as from its members.
TEST(AskAnswers, TheResultsAnswerIsItsBodyAsReadBack) {
  const ToolCall call{"a1", "ask_question", "t1", Json::object()};
  const AskResultBody bodies[] = {
      {{AskedQuestion{" q ", " Which? ", "", " red "}}, " red ", std::nullopt},
      {{AskedQuestion{"a", "", "", "x"}, AskedQuestion{"b", "Size?", "", " "}}, "a: x", std::nullopt},
      {{}, "  ", std::string(" no one answered ")},
      {{}, "", std::string()},
  };
  const ToolFamily& family = ask_tool_family();
  for (const AskResultBody& body : bodies) {
    const ToolResult result = build_ask_result(call, body);
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    ASSERT_NE(result.answer_as<AskResultBody>(), nullptr) << body.content;
    EXPECT_EQ(*result.answer_as<AskResultBody>(), read_tool_input_or_empty<AskResultBody>(read.body)) << body.content;
    for (bool failed : {false, true}) {
      EXPECT_EQ(family.receipt_lines(result, failed), family.receipt_lines(read, failed)) << body.content;
      const std::vector<std::string> seated;
      const ToolMessageContext context{.failed = failed, .seated_paths = seated};
      EXPECT_EQ(family.message_text(result, context), family.message_text(read, context)) << body.content;
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
