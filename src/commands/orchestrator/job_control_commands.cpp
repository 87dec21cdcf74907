#include "commands/orchestrator/job_control_commands.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "registry/host_turn_dispatch.h"
#include "agent/core/host_turn_events.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/orchestrator/controller_context_of.h"
#include "commands/core/service_context.h"
#include "orchestrator/host/jobs_control/jobs_control.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "paths/brain_paths.h"
#include "ports/peer_events.h"
#include "ports/windows.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/job_snapshot.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

using orchestrator::table::OrchestratorHostController;

// Everything a stop of jobs reaches, taken from the application's managed state.
orchestrator::host::JobsControl jobs_control_of(shell::App& app, OrchestratorHostController& controller) {
  auto& state = app.state();
  ports::EventSink& events = event_sink(app);
  const ports::WindowDirectory& windows = state.get<ports::WindowDirectory>();
  // A stop of a job a peer runs reaches the peers (when the application has a peer server).
  std::function<void(const std::string&, const std::optional<std::string>&)> peer_cancelled;
  if (auto peers = state.try_get<ports::PeerEventPublisher>()) {
    peer_cancelled = [peers](const std::string& job_id, const std::optional<std::string>& thread_id) {
      peers->job_cancelled(job_id, thread_id);
    };
  }
  return orchestrator::host::JobsControl{
      controller_context_of(app, controller),
      tools::HostTurnWindows{events, windows, state.get<turn::HostTurnDispatch>()}, app_paths(app),
      app.runtime(), std::move(peer_cancelled), std::chrono::milliseconds(45000)};
}

Result<bool> seal_exists(const ports::AppPaths& paths, const records::stored::RoduzazedSealExistsRequest& request) {
  const std::string job_id = trimmed(request.job_id);
  const std::string folder = trimmed(request.project_folder);
  if (job_id.empty() || folder.empty()) return false;
  auto base = paths::workspace_brain_data_dir(paths, std::filesystem::path(folder));
  if (!base.ok()) return Err(base.error());
  return orchestrator::orchestrator_seal_exists(*base, job_id);
}

void respond_count(shell::InvokeCall& call, const Result<std::uint32_t>& count) {
  if (!count.ok()) {
    call.responder.reject_message(count.error());
    return;
  }
  respond_command_result(call, Result<Json>(Json(*count)));
}

}  // namespace

void roduzazed_snapshot(shell::InvokeCall& call) {
  auto controller = take_state<OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) return;
  const orchestrator::table::OrchestratorSnapshot snapshot = orchestrator::table::take_orchestrator_snapshot(**controller);
  respond_command_result(call, Result<JsonText>(JsonText{orchestrator::table::orchestrator_snapshot_text(snapshot)}));
}

void roduzazed_job_wakes(shell::InvokeCall& call, const records::stored::RoduzazedJobWakesRequest& request) {
  auto controller = take_state<OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) return;
  auto report = orchestrator::table::orchestrator_job_wakes_report(**controller, request.job_id);
  if (reject_on_error(call, report)) return;
  Result<std::string> text = records::write_json_text(*report);  // the keys in field order
  if (reject_on_error(call, text)) return;
  respond_command_result(call, Result<JsonText>(JsonText{std::move(text).value()}));
}

void roduzazed_seal_exists(shell::InvokeCall& call, const records::stored::RoduzazedSealExistsRequest& request) {
  respond_command_result(call, seal_exists(app_paths(*call.app), request));
}

runtime::Task<void> roduzazed_pause_job(shell::InvokeCall call, records::stored::PauseRoduzazedJobRequest request) {
  auto controller = take_state<OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) co_return;
  const orchestrator::host::JobsControl control = jobs_control_of(*call.app, **controller);
  respond_count(call, co_await orchestrator::host::pause_orchestrator_job(control, std::move(request.job_id)));
}

runtime::Task<void> roduzazed_cancel_job(shell::InvokeCall call, records::stored::CancelRoduzazedJobRequest request) {
  auto controller = take_state<OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) co_return;
  const orchestrator::host::JobsControl control = jobs_control_of(*call.app, **controller);
  respond_count(call, co_await orchestrator::host::cancel_orchestrator_job(control, std::move(request.job_id)));
}

runtime::Task<void> roduzazed_cancel(shell::InvokeCall call) {
  auto controller = take_state<OrchestratorHostController>(call, "controller");
  if (reject_on_error(call, controller)) co_return;
  const orchestrator::host::JobsControl control = jobs_control_of(*call.app, **controller);
  respond_count(call, co_await orchestrator::host::cancel_running_orchestrator_jobs(control));
}

}  // namespace quorvex::commands
