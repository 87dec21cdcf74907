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

// One command-line request: the folder to work in (absolute and normal), the prompt
// (trimmed, never empty) and what to do with it.
struct CliInvocation {
  std::filesystem::path folder;
  std::string prompt;
  CliMode mode = CliMode::Oneshot;
};

// The outcomes of reading the process arguments.
struct WindowModeStart {};            // no arguments: open the window
struct CliHelpRequest {};             // -h/--help first or after a verb: print the usage, exit 0
struct CliVersionRequest {};          // --version first: print the version, exit 0
struct CliUsageError {                // print the error block and the usage, exit 1
  std::string message;
};
struct CliUnknownCommand {            // a first word that is no verb: the error block and the usage, exit 2
  std::string message;
};
using CliParseOutcome =
    std::variant<WindowModeStart, CliInvocation, CliHelpRequest, CliVersionRequest, CliUsageError, CliUnknownCommand>;

// The exit code of a first word that is no verb, as shells use it for a misused command.
inline constexpr int kUnknownCommandExitCode = 2;

// Reads the process arguments (without the program path). `working_dir` is
// the current working directory, or "." when it cannot be read; relative
// folders are resolved against it. Arguments that open the window (the
// addresses a desktop hands to the app, is_app_address) are the caller's to tell apart first; any
// other address of the app's scheme is an unknown command.
CliParseOutcome parse_command_line(const std::vector<std::string>& args,
                                   const std::filesystem::path& working_dir);

// Whether the word is one of the addresses the window takes: "quorvex://" (in any case) then a query
// for the window somewhere ("?"), or the host "app" (any case) with or without a path; never with white
// space or control characters.
bool is_app_address(std::string_view word);

// "Quorvex <version>" and a line feed.
std::string cli_version_text(std::string_view version);

// "oneshot" or "handle".
std::string_view cli_mode_word(CliMode mode);

// The usage text, starting and ending with an empty line.
std::string_view cli_usage_text();

// A line feed, two spaces, "✖", a space, the message and two line feeds. A
// model provider's failure reads as its sentence, without its machine class
// (llm::readable_provider_error).
std::string cli_error_block(std::string_view message);

// The current working directory, or "." when it cannot be read.
std::filesystem::path working_dir_or_dot();

}  // namespace quorvex::cli
