#pragma once
// Splits a shell command line into words, operators and redirections the way a
// POSIX shell reads it: quotes removed, backslash escapes applied, and the text
// of command substitutions ($(...) and backquotes) read as commands of their own.

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::paths {

struct ShellWord {
  std::string text;           // quotes removed, escapes applied
  std::vector<bool> literal;  // per byte of `text`: quoted or escaped, so no expansion applies to it
  std::string raw;            // the word as written in the command
};

enum class ShellTokenKind {
  Word,
  Separator,  // ; & && || | |& ( ) newline, and the edges of a command substitution
  Redirect,   // < > >> >| >& <& <> << <<- <<< &> &>> (file-descriptor digits dropped)
};

struct ShellToken {
  ShellTokenKind kind = ShellTokenKind::Word;
  ShellWord word;  // Word
  std::string op;  // Separator, Redirect
};

// The tokens in order. A command substitution leaves "$()" (not literal) in the
// word that holds it; its own tokens follow at the end, between separators.
// White space is any Unicode white space; a "#" that starts a word starts a comment.
// Here-document bodies are data and give no tokens, except the command
// substitutions in the body of one whose delimiter is not quoted.
std::vector<ShellToken> tokenize_shell_command(std::string_view command);

}  // namespace quorvex::paths
