#pragma once
// The command line of the executable: which mode it starts in and, for the
// command-line verbs, the request handed to the command-line client.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvex::cli {

enum class CliMode { Oneshot, Handle };

// One command-line request: the folder to work in (absolute), the prompt
// (trimmed, never empty) and what to do with it.
struct CliInvocation {
  std::filesystem::path folder;
  std::string prompt;
  CliMode mode = CliMode::Oneshot;
};

// The outcomes of reading the process arguments.
struct WindowModeStart {};            // no verb: open the window, arguments ignored
struct CliHelpRequest {};             // -h/--help after a verb: print the usage, exit 0
struct CliUsageError {                // print the error block and the usage, exit 1
  std::string message;
};
using CliParseOutcome = std::variant<WindowModeStart, CliInvocation, CliHelpRequest, CliUsageError>;

// Reads the process arguments (without the program path). `working_dir` is
// the current working directory, or "." when it cannot be read; relative
// folders are resolved against it.
CliParseOutcome parse_command_line(const std::vector<std::string>& args,
                                   const std::filesystem::path& working_dir);

// "oneshot" or "handle".
std::string_view cli_mode_word(CliMode mode);

// The usage text, starting and ending with an empty line.
std::string_view cli_usage_text();

// A line feed, two spaces, "✖", a space, the message and two line feeds.
std::string cli_error_block(std::string_view message);

// The current working directory, or "." when it cannot be read.
std::filesystem::path working_dir_or_dot();

}  // namespace quorvex::cli
