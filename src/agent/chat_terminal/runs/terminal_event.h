#pragma once
// The state of a terminal session as the agent's tools see it: the run result that the terminal core
// reports with every boundary, completion, stop and poll (terminal/terminal_event.h).

#include "terminal/terminal_event.h"

namespace quorvex::tools {

using terminal::TerminalEvent;
// One build error that a run_app session found in its output.
using RunAppBuildError = terminal::ParseErrorRecord;

}  // namespace quorvex::tools
