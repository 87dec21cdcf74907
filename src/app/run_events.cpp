#include "app/run_events.h"

#include <chrono>

#include "app/terminal_shutdown.h"
#include "agent/loop/state/host_turn_services.h"
#include "support/diag.h"
#include "app/workspace_watching.h"
#include "registry/host_turn_dispatch.h"
#include "agent/core/host_turn_events.h"
#include "audio/native_audio_recording.h"
#include "brain/history_stores.h"
#include "gateway/gateway_controller.h"
#include "mcp/mcp_registry.h"
#include "peer/core/peer_controller.h"
#include "registry/app_registry.h"
#include "registry/window_routing.h"
#include "registry/host_turn_dispatch.h"
#include "orchestrator/table/orchestrator_host_controller.h"

namespace quorvex::app {
namespace {

// How long quitting waits for the running turns to store what they have.
constexpr std::chrono::seconds kTurnsCutOffLimit{5};

}  // namespace

void on_run_event(shell::App& app, shell::RunEvent event) {
  if (event == shell::RunEvent::Exit) {
    // The window turns still running stop first, each storing the user's message and the reply so
    // far as cut off, while everything their ends use still runs.
    if (auto turns = app.state().try_get<host_turn::HostTurnServices>(); turns && turns->in_flight) {
      if (!turns->in_flight->cut_off_and_wait(kTurnsCutOffLimit))
        diag::line(diag::kDesktop, "exit: a chat turn did not end in time; its reply may be lost");
    }
    // The workspace watchers stop, and their change handlers finish and are joined.
    if (auto registry = app.state().try_get<registry::AppRegistry>()) stop_workspace_watchers(*registry);
    // Every terminal session's process group ends before the process does.
    stop_all_terminals(app);
    stop_cli_wrapper_sessions(app);
    // So does every MCP server the application started.
    if (auto sessions = app.state().try_get<mcp::Registry>()) sessions->close_all_now();
    // Microphone recordings still open are dropped while the runtime their chunks use still runs.
    if (auto recordings = app.state().try_get<audio::NativeAudioRegistry>()) {
      audio::abort_all_native_audio_recordings(*recordings);
    }
    // The loop has stopped: the tasks end (a turn stores what it still has to, its deposit too), and
    // only then do the brain stores close, so that no writer opens a store again after its close.
    app.runtime().shutdown();
    if (auto stores = app.state().try_get<brain::HistoryStores>()) stores->close_all();
    return;
  }
  if (event != shell::RunEvent::ExitRequested) return;
  // The jobs' live host turns stop in their windows while the jobs wind down.
  auto kill = [&app](const std::vector<std::string>& job_ids, const std::vector<records::JobKillTarget>& targets) {
    auto& state = app.state();
    const tools::HostTurnWindows windows{state.get<ports::EventSink>(), state.get<ports::WindowDirectory>(),
                                        state.get<turn::HostTurnDispatch>()};
    tools::emit_host_turn_kill_for_jobs(windows, job_ids, targets);
  };
  app.state().get<orchestrator::table::OrchestratorHostController>().pause_running_jobs_at_exit(kill);
  app.state().get<gateway::GatewayController>().reset();
  app.state().get<peer::PeerController>().cleanup();
}

void on_workspace_window_event(shell::App& app, const std::string& label, shell::WindowEventKind kind) {
  if (kind != shell::WindowEventKind::Destroyed) return;
  app.state().get<registry::AppRegistry>().remove_window(label);
  // A closed window answers no host-turn request: it is no longer counted as ready for one.
  if (auto dispatch = app.state().try_get<turn::HostTurnDispatch>()) {
    registry::set_host_turn_ready(dispatch->routing(), label, std::nullopt);
  }
  stop_window_terminals(app, label);
}

std::function<void(shell::App&, shell::WindowEventKind)> workspace_window_event_handler(std::string label) {
  return [label = std::move(label)](shell::App& app, shell::WindowEventKind kind) {
    on_workspace_window_event(app, label, kind);
  };
}

}  // namespace quorvex::app
