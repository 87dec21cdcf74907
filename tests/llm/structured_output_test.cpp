#include "llm/structured_output.h"

#include <gtest/gtest.h>

#include "records/replies/turn_gate_replies.h"

namespace quorvex::llm {
namespace {

namespace gate = records::turn_gate;

const StructuredTextReader<gate::CondenseReply> kCondenseReader = [](std::string_view text) {
  return gate::read_reasoning_condense_json_reply(text);
};

Json reply_with_message(std::string_view message) {
  return Json{{"choices", Json::array({Json{{"message", parse_json(message).value()}}})}};
}

TEST(LlmStructuredOutput, CandidatesInOrder) {
  const Json reply = reply_with_message(
      R"({"tool_calls":[{"function":{"arguments":"{\"condensed\":\"tool\"}"}}],
          "content":"{\"condensed\":\"content\"}", "parsed":{"condensed":"parsed"}})");
  EXPECT_EQ(structured_output_candidates(reply),
            (std::vector<std::string>{R"({"condensed":"tool"})", R"({"condensed":"content"})",
                                      R"({"condensed":"parsed"})"}));
  auto parsed = parse_structured_output(reply, kCondenseReader);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->reply.condensed, "tool");
  EXPECT_EQ(parsed->raw_text, R"({"condensed":"tool"})");
}

TEST(LlmStructuredOutput, FallsBackToContentThenParsed) {
  auto from_content = parse_structured_output(
      reply_with_message(R"({"tool_calls":[{"function":{"arguments":"not json"}}],
                             "content":"```json\n{\"condensed\":\"c\"}\n```"})"),
      kCondenseReader);
  ASSERT_TRUE(from_content.ok()) << from_content.error();
  EXPECT_EQ(from_content->reply.condensed, "c");

  auto from_parsed =
      parse_structured_output(reply_with_message(R"({"content":null,"parsed":" {\"condensed\":\"p\"} "})"),
                              kCondenseReader);
  ASSERT_TRUE(from_parsed.ok()) << from_parsed.error();
  EXPECT_EQ(from_parsed->reply.condensed, "p");
  EXPECT_EQ(from_parsed->raw_text, R"({"condensed":"p"})");
}

TEST(LlmStructuredOutput, NoCandidateAndUnreadableCandidates) {
  for (const char* reply : {R"({})", R"({"choices":[]})", R"({"choices":[{"message":{"content":"  "}}]})"}) {
    auto parsed = parse_structured_output(parse_json(reply).value(), kCondenseReader);
    ASSERT_FALSE(parsed.ok()) << reply;
    EXPECT_EQ(parsed.error(), kNoStructuredResponse) << reply;
  }
  auto parsed = parse_structured_output(reply_with_message(R"({"content":"plain words"})"), kCondenseReader);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().rfind("invalid structured output: ", 0), 0u) << parsed.error();
  EXPECT_NE(parsed.error().find(" (11 bytes)"), std::string::npos) << parsed.error();
}

TEST(LlmStructuredOutput, EdgesOfTheCandidates) {
  struct Case {
    const char* message;  // the reply's first message; null for a reply without one
    const char* condensed;  // the record read, or null
    const char* error;      // the error's beginning otherwise
  };
  for (const Case& c : {
           Case{R"({"content":"  ","parsed":{"condensed":"p"}})", "p", ""},
           Case{R"({"content":"\n\n{\"condensed\":\"c\"}\n\n"})", "c", ""},
           Case{R"({"tool_calls":[{"function":{"arguments":"{\"condensed\":\"t\"}"}}],"content":"Here you go."})",
                "t", ""},
           Case{R"({"parsed":5})", nullptr, "provider returned no structured response"},
           Case{R"({"content":"{"})", nullptr, "invalid structured output: "},
       }) {
    auto parsed = parse_structured_output(reply_with_message(c.message), kCondenseReader);
    if (c.condensed) {
      ASSERT_TRUE(parsed.ok()) << c.message << ": " << parsed.error();
      EXPECT_EQ(parsed->reply.condensed, c.condensed) << c.message;
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << c.message;
    EXPECT_EQ(parsed.error().rfind(c.error, 0), 0u) << c.message << ": " << parsed.error();
  }
  auto brace = parse_structured_output(reply_with_message(R"({"content":" { "})"), kCondenseReader);
  ASSERT_FALSE(brace.ok());
  EXPECT_NE(brace.error().find(" (1 bytes)"), std::string::npos) << brace.error();
  auto no_message = parse_structured_output(Json{{"choices", Json::array({Json{{"index", 0}}})}}, kCondenseReader);
  ASSERT_FALSE(no_message.ok());
  EXPECT_EQ(no_message.error(), kNoStructuredResponse);
}

}  // namespace
}  // namespace quorvex::llm
