#include "commands/roduzazed/controller_context_of.h"

#include "commands/core/service_context.h"
#include "ports/windows.h"

namespace quorvex::commands {

roduzazed::ControllerContext controller_context_of(shell::App& app, roduzazed::RoduzazedHostController& controller) {
  return roduzazed::ControllerContext{controller,       event_sink(app),
                                      &history_stores(app), &app_paths(app),
                                      &app.state().get<ports::WindowDirectory>(), &app.runtime()};
}

}  // namespace quorvex::commands
