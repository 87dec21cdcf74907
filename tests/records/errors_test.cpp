#include "records/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace quorvex::records {
namespace {

TEST(FoundDescriptions, OneForEachKindOfValue) {
  struct Case {
    Json value;
    const char* description;
  } cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {5u, "integer `5`"},
      {5, "integer `5`"},  // a non-negative signed value is an integer all the same
      {-5, "integer `-5`"},
      {1.0, "floating point `1.0`"},
      {-2.5, "floating point `-2.5`"},
      {"x", "string \"x\""},
      {Json::array({1}), "sequence"},
      {Json::object(), "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_json(c.value), c.description) << c.value.dump();
}

TEST(FoundDescriptions, StringsEscapeQuotesBackslashesAndControls) {
  EXPECT_EQ(describe_string("a\"b\\c"), R"(string "a\"b\\c")");
  EXPECT_EQ(describe_string("l1\nl2\tx\r"), R"(string "l1\nl2\tx\r")");
  EXPECT_EQ(describe_string("a\0b"s), R"(string "a\0b")");
  EXPECT_EQ(describe_string("\x1b"), R"(string "\u{1b}")");
  EXPECT_EQ(describe_string("\xE2\x80\x8B" "a"), R"(string "\u{200b}a")");  // a zero-width space
  EXPECT_EQ(describe_string("caf\xC3\xA9 '/'"), "string \"caf\xC3\xA9 '/'\"");
  EXPECT_EQ(describe_string("\xFF"), "string \"\xEF\xBF\xBD\"");  // a stray byte shows as U+FFFD
}

TEST(ErrorTexts, ListsOfKeysAndWords) {
  const std::vector<std::string> one = {"chat"};
  const std::vector<std::string> two = {"chatId", "folder"};
  const std::vector<std::string> four = {"hand_back", "hand_back_with_gaps", "keep_working", "hand_back_blocked"};
  EXPECT_EQ(unknown_variant("desk", one).message(), "unknown variant `desk`, expected `chat`");
  EXPECT_EQ(unknown_field("extra", two).message(), "unknown field `extra`, expected `chatId` or `folder`");
  EXPECT_EQ(unknown_variant("Hand_back", four).message(),
            "unknown variant `Hand_back`, expected one of `hand_back`, `hand_back_with_gaps`, `keep_working`, "
            "`hand_back_blocked`");
  EXPECT_EQ(unknown_field("x", {}).message(), "unknown field `x`, there are no fields");
  EXPECT_EQ(missing_field("chatId").message(), "missing field `chatId`");
  EXPECT_EQ(duplicate_field("threadId").message(), "duplicate field `threadId`");
  EXPECT_EQ(invalid_length(3, kExpectFewerElements).message(), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(with_elements("struct BoundFolder", 2), "struct BoundFolder with 2 elements");
  EXPECT_EQ(with_elements("struct ProseOut", 1), "struct ProseOut with 1 element");
}

TEST(ErrorTexts, PositionIsAddedOnce) {
  ReadStatus status = missing_field("a");
  EXPECT_EQ(status.text(), "missing field `a`");
  status = std::move(status).located({2, 7});
  status = std::move(status).located({9, 9});  // the first position stays
  EXPECT_EQ(status.text(), "missing field `a` at line 2 column 7");
  EXPECT_TRUE(ReadStatus().ok());
}

}  // namespace
}  // namespace quorvex::records
