#pragma once
// The window's terminal commands: starting a shell command in a terminal session of the calling
// window, the jail verdict on a command line, waiting for a session's boundary or completion,
// typing into a session, and listing, stopping and reading the window's sessions. A session
// belongs to the window that started it; another window's commands do not see it.

#include <string>

#include "commands/core/command_request.h"
#include "commands/requests/file_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> execute_command(shell::InvokeCall call, ExecuteCommandArgs args);
runtime::Task<void> shell_jail_verdict(shell::InvokeCall call, ShellJailVerdictArgs args);
runtime::Task<void> await_terminal_boundary(shell::InvokeCall call, std::string session_id);
runtime::Task<void> await_terminal_completion(shell::InvokeCall call, std::string session_id);
runtime::Task<void> send_terminal_input(shell::InvokeCall call, SessionInputArgs args);
runtime::Task<void> list_terminal_sessions(shell::InvokeCall call);
runtime::Task<void> stop_terminal_session(shell::InvokeCall call, std::string session_id);
runtime::Task<void> read_terminal_session(shell::InvokeCall call, std::string session_id);

}  // namespace quorvex::commands
