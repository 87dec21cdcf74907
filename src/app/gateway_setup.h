#pragma once
// Registers Remote Control: the gateway controller as managed state (as itself and as the port the
// window's commands use), its remote command runner, and the mirror of host-turn events.

#include "shell/app.h"

namespace quorvex::app {

void setup_gateway(shell::App& app);

}  // namespace quorvex::app
