#pragma once
// The controller's announcing context as a job's desktop side reaches it (with the application's
// folders, windows and runtime).

#include "orchestrator/host/roduzazed_host_services.h"
#include "roduzazed/roduzazed_host_controller.h"

namespace quorvex::orchestrator::host {

inline roduzazed::ControllerContext controller_context_of(const RoduzazedHostServices& services) {
  roduzazed::ControllerContext context{*services.controller, services.windows.events, services.stores.get()};
  context.paths = &services.paths;
  context.windows = &services.windows.windows;
  context.runtime = &services.runtime;
  return context;
}

}  // namespace quorvex::orchestrator::host
