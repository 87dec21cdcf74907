#pragma once
// Registers Remote Control: the gateway controller as managed state (as itself and as the port the
// window's commands use), its remote command runner, and the mirror of host-turn events.

#include "shell/app.h"

namespace quorvex::app {

void setup_gateway(shell::App& app);

// QUORVEX_GATEWAY_TIME_SCALE as a factor: a finite number above 0, else 1.
double gateway_time_scale(const std::optional<std::string>& setting);

}  // namespace quorvex::app
