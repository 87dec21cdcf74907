#include "commands/orchestrator/controller_context_of.h"

#include "commands/core/service_context.h"
#include "ports/windows.h"

namespace quorvex::commands {

orchestrator::table::ControllerContext controller_context_of(shell::App& app, orchestrator::table::OrchestratorHostController& controller) {
  return orchestrator::table::ControllerContext{controller,       event_sink(app),
                                      &history_stores(app), &app_paths(app),
                                      &app.state().get<ports::WindowDirectory>(), &app.runtime()};
}

}  // namespace quorvex::commands
