#pragma once
// The launch that runs the window's prepared host chat turns, installed into the app's
// HostTurnLauncher, and the turn's view of the application.

#include <functional>

#include "agent/turn/host/host_turn_services.h"
#include "shell/app.h"

namespace quorvex::commands {

// Reads this machine's facts when a turn starts (the composition root reads the system).
using PlatformFactsReader = std::function<platform::HostPlatformFacts()>;

// What a host turn reaches of the app, for one turn.
host_turn::HostTurnServices host_turn_services(shell::App& app, platform::HostPlatformFacts facts);

// From now on every prepared start runs as a turn task among the app's call tasks.
void install_host_turn_launch(shell::App& app, PlatformFactsReader read_facts);

}  // namespace quorvex::commands
