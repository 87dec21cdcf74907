#pragma once
// The Roduzazed job table as the commands reach it: the managed controller with the application's
// events, brain stores, folders, windows and runtime (so thread stamping runs on the blocking pool).

#include "orchestrator/table/orchestrator_host_controller.h"
#include "shell/app.h"

namespace quorvex::commands {

orchestrator::table::ControllerContext controller_context_of(shell::App& app, orchestrator::table::OrchestratorHostController& controller);

}  // namespace quorvex::commands
