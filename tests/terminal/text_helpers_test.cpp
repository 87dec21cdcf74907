#include "terminal/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::terminal {
namespace {

TEST(TerminalTextHelpersTest, StripAnsiCsiRemovesOnlyEscBracketSequences) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"coloured word", "\x1b[1;32mready\x1b[0m", "ready"},
      {"cursor moves between words", "a\x1b[2Kb\x1b[10;20Hc", "abc"},
      {"operating-system command kept", "\x1b]0;title\x07text", "\x1b]0;title\x07text"},
      {"unfinished sequence at the end dropped", "text\x1b[12;3", "text"},
      {"bracket right at the end dropped", "text\x1b[", "text"},
      {"lone escape at the end kept", "text\x1b", "text\x1b"},
      {"escape before another escape", "\x1b\x1b[31mred",
       "\x1b"
       "red"},
      {"multibyte text untouched", "h\xC3\xA9llo \xE2\x9C\x93", "h\xC3\xA9llo \xE2\x9C\x93"},
      {"text without an escape kept whole", "1\n2\n3\nno sequences in these lines\n", "1\n2\n3\nno sequences in these lines\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_ansi_csi(c.input), c.expected) << c.name;
}

TEST(TerminalTextHelpersTest, LastCharsCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},   {"abc", 5, "abc"},
      {"", 4, ""},         {"abc", 0, ""},
      {"abcdef", 2, "ef"}, {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80x", 3, "\xE2\x9C\x93\xF0\x9F\x98\x80x"},
  };
  for (const Case& c : cases) EXPECT_EQ(last_chars(c.text, c.count), c.expected) << c.text << " " << c.count;
}

TEST(TerminalTextHelpersTest, LastLinesKeepsTheLastPieces) {
  EXPECT_EQ(last_lines("a\nb\n", 1), "");
  EXPECT_EQ(last_lines("a\nb\n", 2), "b\n");
  EXPECT_EQ(last_lines("no newline", 1), "no newline");
  EXPECT_EQ(last_lines("a\r\nb\r\nc", 2), "b\r\nc");
  EXPECT_EQ(last_lines("a\nb", 5), "a\nb");
}

TEST(TerminalTextHelpersTest, ExtractUrlsTrimsWrappersKeepsOrderAndDropsRepeats) {
  EXPECT_EQ(extract_urls("Local: (http://localhost:5173/) and http://localhost:5173/, again"),
            std::vector<std::string>{"http://localhost:5173/"});
  EXPECT_EQ(extract_urls("http:// https://"), (std::vector<std::string>{"http://", "https://"}));
  EXPECT_EQ(extract_urls("https://x"), std::vector<std::string>{"https://x"});
  EXPECT_EQ(extract_urls("see https://example.com/a. then \"http://b/\";"),
            (std::vector<std::string>{"https://example.com/a.", "http://b/"}));
  EXPECT_TRUE(extract_urls("HTTP://LOUD.example").empty());
  EXPECT_EQ(extract_urls("tab\thttp://a/\u00a0http://b/"),
            (std::vector<std::string>{"http://a/", "http://b/"}));
}

}  // namespace
}  // namespace quorvex::terminal
