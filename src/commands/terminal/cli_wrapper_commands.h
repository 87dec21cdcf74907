#pragma once
// The command-line wrapper commands: the window runs a program in a wrapper session (under a
// terminal of its own, apart from the windows' terminal sessions), takes the output it produced
// since the last take (also sent to the windows as "cli-wrapper:output" when it shows anything),
// types into it, and stops or reads it. Each does its work on the blocking pool with the wrapper
// sessions locked once, and answers with a JSON string: the id, the output, or the session's
// result document.

#include <string>

#include "commands/requests/file_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Starts `command` in `cwd` as written, or in the application's own folder when `cwd` is absent or blank.
runtime::Task<void> start_cli_wrapper(shell::InvokeCall call, StartCliWrapperArgs args);
// The new output; "" for an unknown id and when there is none.
runtime::Task<void> pump_cli_wrapper(shell::InvokeCall call, std::string session_id);
// Writes the input as given (no line end added).
runtime::Task<void> send_cli_wrapper_input(shell::InvokeCall call, SessionInputArgs args);
runtime::Task<void> stop_cli_wrapper(shell::InvokeCall call, std::string session_id);
// A session found ended by the read is gone afterwards.
runtime::Task<void> read_cli_wrapper(shell::InvokeCall call, std::string session_id);

}  // namespace quorvex::commands
