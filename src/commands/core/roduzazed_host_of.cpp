#include "commands/core/roduzazed_host_of.h"

#include "commands/core/host_turn_services_of.h"
#include "commands/core/service_context.h"
#include "ports/event_sink.h"
#include "ports/windows.h"

namespace quorvex::commands {

std::shared_ptr<const orchestrator::host::OrchestratorHostServices> roduzazed_host_services(shell::App& app) {
  auto& state = app.state();
  tools::HostTurnWindows windows{state.get<ports::EventSink>(), state.get<ports::WindowDirectory>(),
                                state.get<turn::HostTurnDispatch>()};
  return std::make_shared<const orchestrator::host::OrchestratorHostServices>(orchestrator::host::OrchestratorHostServices{
      app.runtime(), app.call_tasks(), std::move(windows), lane_host(app), state.try_get<brain::HistoryStores>(),
      app_paths(app), app_settings(app), state.try_get<orchestrator::table::OrchestratorHostController>(), turn_starter(app),
      turn_services(app), state.try_get<turn::HostProviderSeat>().get()});
}

}  // namespace quorvex::commands
