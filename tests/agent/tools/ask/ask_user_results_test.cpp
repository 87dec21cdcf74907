// The summary text, transcript answer and receipt details of an ask-the-user result.

#include "agent/tools/ask/ask_user_results.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::tools {
namespace {

Json parsed(const char* text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : Json();
}

TEST(AskSummaryText, AsksAndAnswersLineByLine) {
  struct Case {
    const char* result;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {R"j({"questions":[{"prompt":" Which db? ","answer":" Postgres "},{"prompt":"Port?"}]})j",
       "✓ Asked: Which db?\nAnswer: Postgres\n✓ Asked: Port?"},
      {R"j({"questions":[{"answer":"only an answer"}]})j", "Answer: only an answer"},
      {R"j({"questions":[{"prompt":"  ","question":"From question","answer":"yes"}]})j",
       "✓ Asked: From question\nAnswer: yes"},
      {R"j({"questions":[{"prompt":"","answer":" "},{"id":"q2"}]})j", std::nullopt},
      {R"j({"questions":"not a list"})j", std::nullopt},
      {R"j({})j", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ask_summary_text(parsed(c.result)), c.text) << c.result;
}

TEST(AskTranscriptAnswer, AnswersElseContentElseNoAnswer) {
  struct Case {
    const char* result;
    const char* text;
  };
  const Case cases[] = {
      {R"j({"questions":[{"answer":" A "},{"answer":""},{"answer":"B"}],"content":"ignored"})j",
       "USER ANSWERED: A\nB"},
      {R"j({"questions":[{"answer":"  "}],"content":" typed reply "})j", "USER ANSWERED: typed reply"},
      {R"j({"questions":[],"content":"(no answer)"})j", "USER ANSWERED: (no answer)"},
      {R"j({"content":"  "})j", "USER ANSWERED: (no answer)"},
      {R"j({"content":" (no answer) "})j", "USER ANSWERED: (no answer)"},
      {R"j([])j", "USER ANSWERED: (no answer)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ask_transcript_answer(parsed(c.result)), c.text) << c.result;
}

TEST(AskReceiptDetails, RecordsQuestionsWithTheirOptions) {
  struct Case {
    const char* result;
    const char* arguments;  // empty: absent
  };
  const Case cases[] = {
      // The emitted questions are preferred.
      {R"j({"emittedArguments":{"questions":[{"id":" q1 ","prompt":"Which?","options":[{"id":"a","label":"A (Recommended)"},{"id":" ","label":" "},{"label":"B"}]}]},
           "questions":[{"id":"other","prompt":"Other"}]})j",
       R"j({"questions":[{"id":"q1","options":[{"id":"a","label":"A (Recommended)"},{"label":"B"}],"prompt":"Which?"}]})j"},
      // An empty emitted list falls back to the result's own questions.
      {R"j({"emittedArguments":{"questions":[]},"questions":[{"id":"q","question":"From question","options":[{"id":"","label":""}]}]})j",
       R"j({"questions":[{"id":"q","prompt":"From question"}]})j"},
      {R"j({"emittedArguments":{"questions":"bad"},"questions":[{"prompt":"Only prompt"}]})j",
       R"j({"questions":[{"prompt":"Only prompt"}]})j"},
      {R"j({"questions":[{"id":" ","prompt":" ","options":[{"id":"a"}]}]})j", ""},
      {R"j({})j", ""},
  };
  for (const Case& c : cases) {
    const ToolReceiptDetails details = ask_receipt_details(parsed(c.result), "user_ask_question");
    EXPECT_EQ(details.name, "user_ask_question");
    EXPECT_EQ(details.arguments, c.arguments) << c.result;
    EXPECT_EQ(details.arguments_absent, std::string(c.arguments).empty()) << c.result;
  }
}

TEST(AskToolWireName, CanonicalOrTrimmedOrTheToolItself) {
  struct Case {
    const char* given;
    const char* name;
  };
  const Case cases[] = {{"", "user_ask_question"},
                        {"   ", "user_ask_question"},
                        {"ask_question", "user_ask_question"},
                        {"user.ask_question", "user_ask_question"},
                        {" custom ", "custom"}};
  for (const Case& c : cases) EXPECT_EQ(ask_tool_wire_name(c.given), c.name) << "'" << c.given << "'";
}

}  // namespace
}  // namespace quorvex::tools
