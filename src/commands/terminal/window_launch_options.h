#pragma once
// How a session the window starts is launched. The window types into its sessions, so a session
// runs under a pseudo-terminal with its input open unless the call's options ask otherwise:
//   stdinPolicy   "closed" closes the input, "open" keeps it open
//   spawnModality "pipe..." runs the command with pipes (input closed), "pty..." under a pseudo-terminal
//   timeoutMs, longRunning, autoConfirmOnBlock   handed to the terminal core as they are
// (the core never answers a prompt by itself: a blocked prompt is reported).

#include <optional>

#include "records/stored/workspace_requests.h"
#include "terminal/terminal_session.h"

namespace quorvex::commands {

terminal::TerminalLaunchOptions window_launch_options(
    const std::optional<records::stored::CommandOptions>& options);

}  // namespace quorvex::commands
