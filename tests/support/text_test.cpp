#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

TEST(TrimWhiteSpace, TrimsEveryKindOfWhiteSpace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {"\t\n\r\v\f abc \t\n", "abc"},
      {"a b", "a b"},                                     // inner blanks stay
      {"\u00a0abc\u3000", "abc"},                         // no-break and ideographic space
      {"\u0085\u1680abc\u202f", "abc"},                   // next line, ogham and narrow no-break space
      {"\u2003\u2028abc\u2029\u205f", "abc"},             // em space, line and paragraph separators
      {"\u00a0\u3000", ""},                               // only non-ASCII blanks
      {"\u200babc", "\u200babc"},                         // zero-width space is not white space
      {"\ufeffabc", "\ufeffabc"},                         // nor is the byte-order mark
      {"caf\u00e9 ", "caf\u00e9"},                        // a multi-byte letter at the edge stays
      {" \u00e9", "\u00e9"},
      {"\xff abc \xff", "\xff abc \xff"},                 // broken bytes are kept
      {" \xc2", "\xc2"},                                  // truncated sequence at the end
      {"\xc0\xa0x\xc0\xa0", "\xc0\xa0x\xc0\xa0"},         // an overlong space is not a space
      {"\xa0 x", "\xa0 x"},                               // a stray continuation byte stops trimming
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(trim_white_space(c.in)), c.out) << "'" << c.in << "'";
    EXPECT_EQ(trimmed(c.in), c.out);
  }
}

TEST(TrimWhiteSpace, ReturnsAViewIntoTheText) {
  const std::string text = "  abc ";
  const std::string_view view = trim_white_space(text);
  EXPECT_EQ(view.data(), text.data() + 2);
  EXPECT_EQ(view.size(), 3u);
}

struct Utf8Case {
  std::string in;
  bool valid;
  std::string repaired;
};

TEST(CollectNonemptyTrimmed, TrimsAndKeepsTheNonEmptyInOrder) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(collect_nonempty_trimmed({" b ", "", "  ", "a", "\u00a0\u3000", " a\tb\n", "b"}),
            (Texts{"b", "a", "a\tb", "b"}));
  EXPECT_TRUE(collect_nonempty_trimmed({}).empty());
  EXPECT_TRUE(collect_nonempty_trimmed({" ", "\n"}).empty());
}

TEST(Utf8, ValidatesAndRepairs) {
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"caf\u00e9 \u3000 \U0001F600", true, "caf\u00e9 \u3000 \U0001F600"},
      {"a\xff" "b", false, "a\uFFFD" "b"},                 // byte never used in UTF-8
      {"\xc0\xaf", false, "\uFFFD\uFFFD"},                 // overlong two-byte form
      {"\xe0\x80\xaf", false, "\uFFFD\uFFFD\uFFFD"},       // overlong three-byte form
      {"\xf0\x80\x80\xaf", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong four-byte form
      {"\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD"},       // a surrogate
      {"\xf4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"x\xe2\x82", false, "x\uFFFD\uFFFD"},               // truncated at the end
      {"\x80x", false, "\uFFFDx"},                         // stray continuation byte
      {"a run of plain ASCII longer than a word\xff and caf\u00e9 after it", false,
       "a run of plain ASCII longer than a word\uFFFD and caf\u00e9 after it"},  // past a long run
      {"0123456789abcdef\u00e9\xe2\x82", false, "0123456789abcdef\u00e9\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << "'" << c.in << "'";
    EXPECT_EQ(to_valid_utf8(c.in), c.repaired) << "'" << c.in << "'";
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.in)));
  }
}

}  // namespace
}  // namespace quorvex
