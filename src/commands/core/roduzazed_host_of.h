#pragma once
// What the Roduzazed's desktop side reaches of the running app, built from its managed state: the one
// place the commands get the services a HostBackend runs on.

#include <memory>

#include "orchestrator/host/orchestrator_host_services.h"
#include "shell/app.h"

namespace quorvex::commands {

// Every state it names must be registered (the app's start-up registers them all): a missing one
// is the shell's fatal state-lookup error.
std::shared_ptr<const orchestrator::host::OrchestratorHostServices> roduzazed_host_services(shell::App& app);

}  // namespace quorvex::commands
