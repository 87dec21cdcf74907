#pragma once
// The controller's announcing context as a job's desktop side reaches it (with the application's
// folders, windows and runtime).

#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/table/orchestrator_host_controller.h"

namespace quorvex::orchestrator::host {

inline orchestrator::table::ControllerContext controller_context_of(const OrchestratorHostServices& services) {
  orchestrator::table::ControllerContext context{*services.controller, services.windows.events, services.stores.get()};
  context.paths = &services.paths;
  context.windows = &services.windows.windows;
  context.runtime = &services.runtime;
  return context;
}

}  // namespace quorvex::orchestrator::host
