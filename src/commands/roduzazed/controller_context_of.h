#pragma once
// The Roduzazed job table as the commands reach it: the managed controller with the application's
// events, brain stores, folders, windows and runtime (so thread stamping runs on the blocking pool).

#include "roduzazed/roduzazed_host_controller.h"
#include "shell/app.h"

namespace quorvex::commands {

roduzazed::ControllerContext controller_context_of(shell::App& app, roduzazed::RoduzazedHostController& controller);

}  // namespace quorvex::commands
