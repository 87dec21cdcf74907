#include "paths/shell_words.h"

#include <gtest/gtest.h>

namespace quorvex::paths {
namespace {

// The tokens as short texts: words as they read, separators as [op], redirections as <op>.
std::vector<std::string> shapes(std::string_view command) {
  std::vector<std::string> out;
  for (const ShellToken& token : tokenize_shell_command(command)) {
    if (token.kind == ShellTokenKind::Word) out.push_back(token.word.text);
    if (token.kind == ShellTokenKind::Separator) out.push_back("[" + token.op + "]");
    if (token.kind == ShellTokenKind::Redirect) out.push_back("<" + token.op + ">");
  }
  return out;
}

using Shapes = std::vector<std::string>;

TEST(WorkspaceShellWords, QuotesEscapesAndOperators) {
  const std::vector<std::pair<std::string, Shapes>> cases = {
      {"cat \"/Program Files/x\"", {"cat", "/Program Files/x"}},
      {"cat /Program\\ Files/x", {"cat", "/Program Files/x"}},
      {"echo a;/x", {"echo", "a", "[;]", "/x"}},
      {"a&&b||c|d&e", {"a", "[&&]", "b", "[||]", "c", "[|]", "d", "[&]", "e"}},
      {"echo 'a \"b\"' \"c \\\"d\\\" \\x\"", {"echo", "a \"b\"", "c \"d\" \\x"}},
      {"ls 2>/dev/null >>log &>all 2>&1", {"ls", "<>>", "/dev/null", "<>>>", "log", "<&>>", "all", "<>&>", "1"}},
      {"a2>x", {"a2", "<>>", "x"}},
      {"cat\xc2\xa0/etc/x", {"cat", "/etc/x"}},  // a no-break space separates
      {"echo x # /etc/passwd\nls", {"echo", "x", "[\n]", "ls"}},
      {"echo a#b", {"echo", "a#b"}},
      {"li\\\nne", {"line"}},
      {"echo ''", {"echo", ""}},
      {"cat $(ls ../x)/y", {"cat", "$()/y", "[$(]", "ls", "../x", "[)]"}},
      {"cat \"`pwd`/y\"", {"cat", "$()/y", "[$(]", "pwd", "[)]"}},
      {"diff <(cat a) b", {"diff", "[<]", "[(]", "cat", "a", "[)]", "b"}},
      {"cat <<'EOF'\n/etc/x $(rm y)\nEOF\nls", {"cat", "<<<>", "EOF", "[\n]", "ls"}},
      {"cat <<EOF\n/etc/x $(rm y)\nEOF\nls", {"cat", "<<<>", "EOF", "[\n]", "ls", "[$(]", "rm", "y", "[)]"}},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(shapes(command), expected) << command;
}

TEST(WorkspaceShellWords, LiteralMaskAndRawText) {
  const auto tokens = tokenize_shell_command("x'$A'\"$B*\"\\$C$D");
  ASSERT_EQ(tokens.size(), 1u);
  const ShellWord& word = tokens[0].word;
  EXPECT_EQ(word.text, "x$A$B*$C$D");
  EXPECT_EQ(word.raw, "x'$A'\"$B*\"\\$C$D");
  // Single-quoted and escaped bytes are literal; in double quotes all but "$" are.
  const std::vector<bool> expected = {false, true, true, false, true, true, true, false, false, false};
  EXPECT_EQ(word.literal, expected);
}

}  // namespace
}  // namespace quorvex::paths
