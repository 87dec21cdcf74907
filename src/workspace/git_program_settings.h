#pragma once
// The settings by which git runs a program of the configuration's naming (`core.fsmonitor`,
// `diff.external`, a filter or diff driver, `core.sshCommand`, a pager or editor, a `!` alias, a
// credential helper, ...), and the words of such a command that may name a file: what the user's git
// would run there later, which no tool of the agent may write.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::workspace {

// Whether the setting `section[.subsection].name` (all as git compares them: section and name in
// lower case) with this value is a command git runs.
bool is_git_program_setting(std::string_view section, const std::optional<std::string>& subsection,
                            std::string_view name, std::string_view value);

// A word of a command that may name a file, as a shell would split the command.
struct CommandWord {
  std::string text;
  bool program = false;  // it is what a simple command runs (its first word), not an argument
};

// The words of the command (a leading `!` dropped) that may name a file: its programs and arguments,
// quotes and escapes taken away, the value of an `--option=value`, the words of a quoted command given
// to a shell (`sh -c '…'`). A program named without a `/` is looked up on the search path, not taken
// from a folder, and is left out, as are options, words a shell would expand (`$`, backquotes, globs)
// and the shell's operators.
std::vector<CommandWord> command_file_words(std::string_view command);

}  // namespace quorvex::workspace
