#pragma once
// No terminal command outlives its window or the application: when a window goes its sessions
// are stopped (on the blocking pool, never on the window's thread), and at exit every window's
// sessions are stopped before the exit goes on, and so are the command-line wrapper sessions.

#include <string>

#include "shell/app.h"

namespace quorvex::app {

void stop_window_terminals(shell::App& app, const std::string& label);
void stop_all_terminals(shell::App& app);
void stop_cli_wrapper_sessions(shell::App& app);

}  // namespace quorvex::app
