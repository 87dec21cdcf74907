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

TEST(TextClip, LastCharsCutsBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"abcdef", 6, "abcdef"},
      {"abcdef", 7, "abcdef"},
      {"abcdef", 2, "ef"},
      {"", 3, ""},
      {"abc", 0, ""},
      {"\xC3\xA9t\xC3\xA9\xE2\x82\xAC", 2, "\xC3\xA9\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80x", 2, "\xF0\x9F\x98\x80x"},
  };
  for (const Case& c : cases) EXPECT_EQ(last_chars(c.text, c.count), c.expected) << c.text << " " << c.count;
  EXPECT_EQ(character_count("\xC3\xA9t\xE2\x82\xAC"), 3u);
}

TEST(TextClip, LastLinesKeepsTrailingPiecesAndCarriageReturns) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one\ntwo\nthree", 2, "two\nthree"},
      {"one\ntwo\n", 1, ""},
      {"one\ntwo\n", 2, "two\n"},
      {"no feed", 1, "no feed"},
      {"a\r\nb\r\n", 2, "b\r\n"},
      {"a\nb", 5, "a\nb"},
      {"a\nb", 0, ""},
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(last_lines(c.text, c.count), c.expected) << c.text << " " << c.count;
}

}  // namespace
}  // namespace quorvex
