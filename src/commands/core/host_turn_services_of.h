#pragma once
// The turn's view of the application, and the app's one turn starter.

#include "agent/loop/state/host_turn_services.h"
#include "agent/start/turn_starter.h"
#include "shell/app.h"

namespace quorvex::commands {

// The services every turn the app starts runs among, built once where the app is wired (the turns
// run among the app's call tasks).
const host_turn::HostTurnServices& turn_services(shell::App& app);

// The app's turn starter.
const start::TurnStarter& turn_starter(shell::App& app);

}  // namespace quorvex::commands
