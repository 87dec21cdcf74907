#include "terminal/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::terminal {
namespace {

TEST(TerminalTextHelpersTest, StripTerminalControlsLeavesNoControlOfAnyKind) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"coloured word", "\x1b[1;32mready\x1b[0m", "ready"},
      {"cursor moves between words", "a\x1b[2Kb\x1b[10;20Hc", "abc"},
      {"a title ended by BEL", "\x1b]0;title\x07text", "text"},
      {"a clipboard write in a file name", "ls: a\x1b]52;c;cHduZWQ=\x07" "b.txt\n", "ls: ab.txt\n"},
      {"a title ended by the string terminator", "\x1b]2;title\x1b\\text", "text"},
      {"a hyperlink around its text", "\x1b]8;;http://x.invalid\x1b\\link\x1b]8;;\x1b\\", "link"},
      {"a device control string", "a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},
      {"an application command and a privacy message", "a\x1b_cmd\x1b\\b\x1b^pm\x07" "c", "abc"},
      {"an unfinished operating-system command runs to the end", "text\x1b]52;c;AAAA", "text"},
      {"one-byte CSI and OSC as UTF-8", "a\xC2\x9B" "31mb\xC2\x9D" "0;t\xC2\x9C" "c", "abc"},
      {"character set and keypad escapes", "\x1b(Ba\x1b=b\x1b" "7c\x1b" "8", "abc"},
      {"unfinished sequence at the end dropped", "text\x1b[12;3", "text"},
      {"bracket right at the end dropped", "text\x1b[", "text"},
      {"lone escape at the end dropped", "text\x1b", "text"},
      {"escape before another escape", "\x1b\x1b[31mred", "red"},
      {"bells, backspaces and DEL dropped", "a\x07" "b\x08" "c\x7f", "abc"},
      {"tabs, line ends and carriage returns kept", "a\tb\r\nc\n", "a\tb\r\nc\n"},
      {"multibyte text untouched", "h\xC3\xA9llo \xE2\x9C\x93 \xC2\xA9", "h\xC3\xA9llo \xE2\x9C\x93 \xC2\xA9"},
      {"text without an escape kept whole", "1\n2\n3\nno sequences in these lines\n", "1\n2\n3\nno sequences in these lines\n"},
  };
  // Each case as it is, and after a long run of plain text (the scan skips runs), both through a view of
  // the text and in the text's own room.
  const std::string plain_run = [] {
    std::string run;
    for (int n = 1; n <= 40; ++n) run += std::to_string(n * 7919) + (n % 5 == 0 ? "\t\xC3\xA9\r\n" : "\n");
    return run;
  }();
  for (const Case& c : cases) {
    EXPECT_EQ(strip_terminal_controls(std::string_view(c.input)), c.expected) << c.name;
    EXPECT_EQ(strip_terminal_controls(std::string(c.input)), c.expected) << c.name << ", in place";
    EXPECT_EQ(strip_terminal_controls(plain_run + c.input), plain_run + c.expected) << c.name << ", after a run";
  }
  // All the cases one after the other, with plain runs between them: in place as through a view.
  std::string all;
  for (const Case& c : cases) all += c.input + plain_run;
  EXPECT_EQ(strip_terminal_controls(std::string(all)), strip_terminal_controls(std::string_view(all)));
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
