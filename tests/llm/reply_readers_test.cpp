#include "llm/reply_readers.h"

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

Json parse(std::string_view text) { return parse_json(text).value(); }

TEST(LlmReplyReaders, MessageContentTextShapes) {
  struct Case {
    const char* content;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"("  hello  ")", "hello"},
      {R"("   ")", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"42", std::nullopt},
      {R"([{"type":"text","text":"a"},{"type":"image"},"b",{"text":"c"}])", "abc"},
      {R"([{"type":"text","text":"  "}])", std::nullopt},
      {R"(["x","y"])", R"(["x","y"])"},
      {"[]", "[]"},
      {R"({"verdict":"redo"})", R"({"verdict":"redo"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_content_text(parse(c.content)), c.expected) << c.content;
  }
}

TEST(LlmReplyReaders, FirstToolCallArguments) {
  struct Case {
    const char* message;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"tool_calls":[]})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"tool_calls":[{"id":"a"}]})", std::nullopt},
      {R"({"tool_calls":[{"function":{"name":"f"}}]})", std::nullopt},
      {R"({"tool_calls":[{"function":{"arguments":7}}]})", std::nullopt},
      {R"({"tool_calls":[{"function":{"arguments":" {\"a\":1} "}}]})", R"({"a":1})"},
      {R"({"tool_calls":[{"function":{"arguments":{"b":[1,2]}}}]})", R"({"b":[1,2]})"},
      {R"({"tool_calls":[{"function":{"arguments":"  "}},{"function":{"arguments":"{}"}}]})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_tool_call_arguments(parse(c.message)), c.expected) << c.message;
  }
}

TEST(LlmReplyReaders, CompletionReasoningPrecedence) {
  struct Case {
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"choices":[]})", ""},
      {R"({})", ""},
      {R"({"choices":[{"message":{"reasoning":"  r  ","reasoning_content":"c"}}]})", "r"},
      {R"({"choices":[{"message":{"reasoning":"  ","reasoning_content":" c "}}]})", "c"},
      {R"({"choices":[{"message":{"reasoning":5,"reasoning_details":[{"text":"d"}]}}]})", "d"},
      {R"({"choices":[{"message":{"reasoning_details":[{"summary":"  s "},{"text":"t"},"u",{"other":1}]}}]})",
       "s\n\nt\n\nu"},
      {R"({"choices":[{"message":{"reasoning_details":[{"text":null,"summary":"s"}]}}]})", ""},
      {R"({"choices":[{"message":{"reasoning_details":{"text":"x"}}}]})", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract_completion_reasoning(parse(c.reply)), c.expected) << c.reply;
  }
}

TEST(LlmReplyReaders, StreamedStructuredTextPrefersArguments) {
  StreamedCompletion completion;
  completion.content = "  {\"from\":\"content\"} ";
  EXPECT_EQ(streamed_structured_text(completion), "{\"from\":\"content\"}");

  ProviderToolCall call;
  call.function.arguments = "  ";
  completion.tool_calls.push_back(call);
  EXPECT_EQ(streamed_structured_text(completion), "{\"from\":\"content\"}");

  completion.tool_calls.front().function.arguments = " {\"from\":\"tool\"} ";
  EXPECT_EQ(streamed_structured_text(completion), "{\"from\":\"tool\"}");

  completion.tool_calls.front().function.arguments.clear();
  completion.content = " \n";
  EXPECT_EQ(streamed_structured_text(completion), std::nullopt);
}

}  // namespace
}  // namespace quorvex::llm
