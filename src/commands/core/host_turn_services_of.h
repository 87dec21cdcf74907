#pragma once
// The turn's view of the application, and the app's one turn starter.

#include "agent/loop/state/host_turn_services.h"
#include "agent/start/turn_starter.h"
#include "shell/app.h"

namespace quorvex::commands {

// What a host turn reaches of the app, for one turn.
host_turn::HostTurnServices host_turn_services(shell::App& app, platform::HostPlatformFacts facts);

// The services of each turn the app starts: the turns run among the app's call tasks.
start::TurnServicesOf turn_services_of(shell::App& app);

// The app's turn starter.
const start::TurnStarter& turn_starter(shell::App& app);

}  // namespace quorvex::commands
