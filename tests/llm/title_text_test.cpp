#include "llm/title_text.h"

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

TEST(LlmTitleText, CleanTopicTitle) {
  struct Case {
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {"\"Rust Borrow Checker Errors.\"", "Rust Borrow Checker"},
      {"Build Script\nSecond line words", "Build Script"},
      {"Build Script\r\nSecond", "Build Script"},
      {"  `'Parser Fix'`.  ", "Parser Fix"},
      {"New Chat", ""},
      {"\"New Thread\"", ""},
      {"Side chat", ""},
      {"new chat", "new chat"},
      {"", ""},
      {"\"\"...", ""},
      {"Wide\u3000space\u00A0words\tand more", "Wide space words"},
      {"Caf\u00e9 Menu", "Caf\u00e9 Menu"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_topic_title(c.reply), c.expected) << c.reply;
}

TEST(LlmTitleText, TrimToCharLimitCountsCharacters) {
  EXPECT_EQ(trim_to_char_limit("  short  "), "short");
  EXPECT_EQ(trim_to_char_limit(std::string(5000, 'a')), std::string(4000, 'a'));

  std::string wide;
  for (int i = 0; i < 4100; ++i) wide += "\u00e9";  // two bytes each, one character
  std::string expected;
  for (int i = 0; i < 4000; ++i) expected += "\u00e9";
  EXPECT_EQ(trim_to_char_limit(wide), expected);

  const std::string exact(4000, 'b');
  EXPECT_EQ(trim_to_char_limit(exact), exact);
}

}  // namespace
}  // namespace quorvex::llm
