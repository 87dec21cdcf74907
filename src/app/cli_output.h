#pragma once
// The command line's standard output, whose failures are not lost: a write that fails (a full
// disk behind `> file`, a closed descriptor) is remembered with its cause, and the command then
// ends with the exit code 1 and that cause instead of a success nobody got to read. A standard
// stream the process was started without is opened on /dev/null first, so that no file the
// command opens takes its number; a missing standard output counts as a failed write. What goes to
// a terminal never carries controls that would steer it.
//
//   guard_standard_streams();
//   write_cli_out(text);
//   if (auto failure = cli_out_failure()) ...   // "Bad file descriptor"

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::app {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is not open.
void guard_standard_streams();

// The text with the control characters that steer a terminal written visibly: C0 controls other
// than newline and tab, and DEL, in caret notation ("^[" for ESC), C1 controls as "<U+009B>".
std::string terminal_safe_text(std::string_view text);

// Writes the text to standard output and flushes it; to a terminal, as terminal_safe_text has it.
void write_cli_out(std::string_view text);

// The cause of the first write to standard output that failed; none while all went.
std::optional<std::string> cli_out_failure();

// "The answer could not be written to standard output: <cause>."
std::string cli_out_failure_text(std::string_view cause);

}  // namespace quorvex::app
