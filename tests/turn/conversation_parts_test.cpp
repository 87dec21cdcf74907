#include "turn/conversation_parts.h"

#include <gtest/gtest.h>

#include "tools/ask_user_options.h"

namespace quorvex::turn {
namespace {

TEST(DropEmptyTextParts, DropsOnlyTextPartsWithNothingToShow) {
  struct Case {
    const char* part;
    bool kept;
  } cases[] = {
      {R"({"type":"text","content":" \r\n "})", false},
      {R"({"type":"text","content":" \r\n ","metadata":{"streaming":true}})", true},
      {R"({"type":"text","content":"","metadata":{"pending":true}})", true},
      {R"({"type":"text","content":"","metadata":{"pending":"true"}})", false},
      {R"({"type":"text","content":5})", false},
      {R"({"type":"text"})", false},
      {R"({"type":"text","content":" x "})", true},
      {R"({"type":"tool","content":""})", true},
      {R"({"content":""})", true},
  };
  for (const auto& c : cases) {
    const auto kept = drop_empty_text_parts({Json::parse(c.part)});
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.part;
  }
}

TEST(ObjectMemberLines, KeyAsJsonStringThenRenderedValue) {
  const Json object = Json::parse(R"({"b":2,"a":"x","q\"":null})");
  const auto render = [](const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
  EXPECT_EQ(object_member_lines({"a", "b", "q\""}, object, render),
            (std::vector<std::string>{"\"a\":x", "\"b\":2", "\"q\\\"\":null"}));
}

TEST(OptionLines, IdColonLabel) {
  EXPECT_EQ(tools::option_lines({{"a", "Apples"}, {"b", ""}}), (std::vector<std::string>{"a: Apples", "b: "}));
}

}  // namespace
}  // namespace quorvex::turn
