// The user's answers read against the ask tool's questions, and the result the model reads.

#include "agent/tools/ask/ask_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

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

}  // namespace
}  // namespace quorvex::tools
