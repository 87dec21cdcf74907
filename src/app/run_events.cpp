#include "app/run_events.h"

#include "state/app_registry.h"
#include "state/gateway_controller.h"
#include "state/peer_controller.h"
#include "state/roduzazed_host_controller.h"

namespace quorvex::app {

void on_run_event(shell::App& app, shell::RunEvent event) {
  if (event != shell::RunEvent::ExitRequested) return;
  app.state().get<state::RoduzazedHostController>().pause_running_jobs_at_exit(app);
  app.state().get<state::GatewayController>().reset();
  app.state().get<state::PeerController>().cleanup();
}

void on_workspace_window_event(shell::App& app, const std::string& label, platform::WindowEventKind kind) {
  if (kind != platform::WindowEventKind::Destroyed) return;
  app.state().get<state::AppRegistry>().remove_window(label);
}

std::function<void(shell::App&, platform::WindowEventKind)> workspace_window_event_handler(std::string label) {
  return [label = std::move(label)](shell::App& app, platform::WindowEventKind kind) {
    on_workspace_window_event(app, label, kind);
  };
}

}  // namespace quorvex::app
