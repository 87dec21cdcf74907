// Clipping lookup texts and title texts, and the last user and assistant texts.

#include "support/text_clip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

TEST(TextClip, LookupText) {
  const std::string exact(1500, 'a');
  EXPECT_EQ(clip_lookup_text(exact), exact);
  const std::string over = std::string(750, 'h') + "X" + std::string(750, 't');
  EXPECT_EQ(clip_lookup_text(over), std::string(750, 'h') + "\n" + std::string(750, 't'));
  // Two-byte characters straddling both cuts: never split, so fewer bytes on each side.
  std::string two_byte;
  for (int i = 0; i < 801; ++i) two_byte += "\xC3\xA9";          // 1602 bytes
  const std::string clipped = clip_lookup_text("x" + two_byte);  // 1603 bytes, cuts inside characters
  const std::size_t feed = clipped.find('\n');
  ASSERT_NE(feed, std::string::npos);
  EXPECT_EQ(feed, 749u);
  EXPECT_EQ(clipped.size() - feed - 1, 750u);
  EXPECT_EQ(clipped.substr(feed + 1, 2), "\xC3\xA9");
}

TEST(TextClip, TitleTextCountsCharacters) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "\xC3\xA9";
  EXPECT_EQ(clip_to_4000_chars("  " + text + "\n"), text.substr(0, 8000));
  EXPECT_EQ(clip_to_4000_chars("  short \n"), "short");
  const std::string exact(4000, 'a');
  EXPECT_EQ(clip_to_4000_chars(exact), exact);
}

TEST(TextClip, LastUserAndAssistantText) {
  const auto [user, assistant] =
      find_last_user_and_assistant_text({{"user", "hi"}, {"assistant", ""}, {"user", "  "}, {"User", "no"}});
  EXPECT_EQ(user, "hi");
  EXPECT_EQ(assistant, "");
  const auto [u2, a2] =
      find_last_user_and_assistant_text({{"assistant", " one "}, {"system", "x"}, {"assistant", "two"}});
  EXPECT_EQ(u2, "");
  EXPECT_EQ(a2, "two");
}

TEST(TextClip, CharacterCount) {
  EXPECT_EQ(character_count(""), 0u);
  EXPECT_EQ(character_count("\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
}

TEST(TextClip, TruncateCharsTrimsThenCutsByCharacters) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"  short  ", 10, "short"},
      {"abcdef", 6, "abcdef"},                    // exactly at the limit: kept
      {"abcdefg", 6, "abcde\u2026"},              // one over: limit - 1 characters and the ellipsis
      {"\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u2026"},  // counted in characters, never cut inside one
      {"\u3000 x \u3000", 1, "x"},                // Unicode blanks trimmed before counting
      {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_chars(c.text, c.limit), c.expected) << c.text;
  EXPECT_EQ(first_chars("a\u00e9b", 2), "a\u00e9");
  EXPECT_EQ(first_chars("ab", 5), "ab");
}

}  // namespace
}  // namespace quorvex
