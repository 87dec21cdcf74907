// The summary text and the answer text of an ask-the-user result, read back from its stored form.

#include "agent/tools/ask/ask_user_results.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

AskResultBody parsed(const char* text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return read_tool_input_or_empty<AskResultBody>(value.ok() ? *value : Json());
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

TEST(AskAnswersText, AnswersElseContent) {
  struct Case {
    const char* result;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {R"j({"questions":[{"answer":" A "},{"answer":""},{"answer":"B"}],"content":"ignored"})j",
       "A\nB"},
      {R"j({"questions":[{"answer":"  "}],"content":" typed reply "})j", "typed reply"},
      {R"j({"questions":[],"content":"(no answer)"})j", "(no answer)"},
      {R"j({"content":"  "})j", std::nullopt},
      {R"j({"content":" (no answer) "})j", "(no answer)"},
      {R"j({"questions":[{"answer":7}],"content":5})j", std::nullopt},
      {R"j([])j", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ask_answers_text(parsed(c.result)), c.text) << c.result;
}

}  // namespace
}  // namespace quorvex::tools
