#pragma once
// What a shell command run in a terminal session is for. The intent decides how a session is started, how
// long its runner waits, which checks its run result gets and how that result is written for the agent.
// Classification reads only the command text: it never looks at the workspace and never fails. A command is
// first parsed as a package-manager or tool script invocation; when that yields nothing, tables of texts are
// looked for anywhere in the lowercased command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::terminal {

// The classifier produces the first five; quality_gate and prepare_and_verify_project are intents that other
// callers carry and that count as verification.
enum class TerminalIntent {
  run_app,           // starts the app or a dev/preview server that keeps running
  prepare_project,   // installs dependencies
  deploy_app,        // deploys the app
  verify_project,    // builds, type-checks, lints or tests
  terminal_command,  // anything else
  quality_gate,
  prepare_and_verify_project,
};

// "run_app", "prepare_project", ... as carried in records and JSON.
std::string_view intent_text(TerminalIntent intent);

// True for quality_gate, verify_project, prepare_project and prepare_and_verify_project (by text: exactly
// those names).
bool is_verification_intent(TerminalIntent intent);
bool is_verification_intent(std::string_view intent);

// A package-manager or tool script invocation recognised in a command.
struct PackageScript {
  std::string program;    // npm, pnpm, yarn, bun, deno, vite, next, astro or tsc (ASCII-lowercased)
  std::string script;     // script or sub-command name, trimmed and ASCII-lowercased
  bool run_form = false;  // named behind `run` / `run-script`, or through `deno task`
  bool serves = false;    // a serving script (dev, serve, start, watch, preview, storybook)
  bool operator==(const PackageScript&) const = default;
};

TerminalIntent classify_terminal_intent(std::string_view command);

// The script invocation of the command's primary segment, or nothing.
std::optional<PackageScript> parse_package_script(std::string_view command);

// The part of a command the parse looks at: trimmed, leading `cd ... &&` steps removed, cut before the first
// single `|` pipe (`||` and `>|` do not cut). A view into `command`.
std::string_view primary_command_segment(std::string_view command);

// The part of a word behind its last "/" or "\"; the whole word without either; empty when it ends in one.
std::string_view last_path_component(std::string_view word);

// The words of a command split at Unicode white space, without output redirections written as one word
// beginning with "1>" or "2>" (such as "2>&1").
std::vector<std::string_view> split_command_words(std::string_view command);

// True when any word, ASCII-lowercased, is "-b", "--build" or "--noemit".
bool has_tsc_build_flag(const std::vector<std::string_view>& argument_words);

// A command that will not exit by itself (a dev server, a static server, docker compose up).
bool is_dev_server_command(std::string_view command);
// The dev-server test widened by " run preview" and " run start".
bool is_run_app_command(std::string_view command);
// Over an already lowercased command: "npx vite", "npm exec vite" or " vite ", and not a build or a scaffold.
bool is_vite_dev_command(std::string_view lowercased_command);

// A non-serving `build` script, or a command containing "cargo build".
bool is_build_command(std::string_view command);

// The canonical text of a command for receipts: "tsc --noEmit", "<program> run <script>",
// "<program> <script>", else the primary segment, else the trimmed command.
std::string canonical_terminal_command(std::string_view command);

// The command lowercased for the table lookups: every character that lowercases to ASCII text is mapped
// (ASCII letters, KELVIN SIGN to "k", CAPITAL I WITH DOT ABOVE to "i" and a combining dot); every other
// character is kept, as its lowercase form holds no ASCII text a table could match.
std::string lower_for_matching(std::string_view command);

}  // namespace quorvex::terminal
