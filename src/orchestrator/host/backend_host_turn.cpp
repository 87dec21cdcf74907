#include "orchestrator/host/backend_host_turn.h"

#include <utility>

#include "agent/start/driven_turn.h"
#include "orchestrator/host/coding_thread_turn.h"
#include "orchestrator/table/job_baselines.h"
#include "records/turn_policy.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

constexpr std::string_view kDrivenMode = "roduzazed";

records::TurnPolicy peer_turn_policy(bool driven) {
  if (!driven) return records::remote_turn_policy(records::TurnOrigin::kPeer);
  records::TurnPolicy policy = records::orchestrated_window_turn_policy();
  policy.origin = records::TurnOrigin::kPeer;
  policy.coding_slot = "a";
  return policy;
}

}  // namespace

bool is_orchestrator_driven_mode(const std::optional<std::string>& mode) {
  return mode && ascii_lower(trimmed(*mode)) == kDrivenMode;
}

runtime::Task<Result<host_turn::TurnOutcome>> dispatch_backend_host_turn(HostBackend backend,
                                                                         BackendHostTurnRequest request) {
  using Answer = Result<host_turn::TurnOutcome>;
  const OrchestratorHostServices& services = backend.services();
  const std::string thread_id = trimmed(request.thread_id);
  const std::string job_id = trimmed(request.job_id);
  if (thread_id.empty()) co_return Answer(Err(kCodingThreadRequired));
  std::string text = trimmed(request.message);
  if (text.empty()) co_return Answer(Err(kCodingTextRequired));

  start::DrivenTurn turn;
  turn.job_id = job_id;
  turn.thread_id = thread_id;
  turn.text = std::move(text);
  turn.llm = std::move(request.settings);
  turn.cancel = std::move(request.stop);
  turn.policy = peer_turn_policy(request.orchestrator_driven);
  turn.window = start::DrivenTurnWindow::kThreadElseJob;
  turn.workspace_root = std::move(request.workspace_root);
  start::TurnLaunch launch = start::driven_turn_launch(services.windows.dispatch.routing(), std::move(turn));

  Answer ran = co_await services.starter.run(services.turn_services, std::move(launch));
  if (!ran.ok()) co_return ran;
  if (ran->status == host_turn::TurnStatus::Completed && !job_id.empty() && services.controller) {
    co_await orchestrator::table::refresh_job_disk_pulse(
        services.runtime, orchestrator::table::ControllerContext{*services.controller, services.windows.events, services.stores.get()},
        job_id);
  }
  co_return ran;
}

}  // namespace quorvex::orchestrator::host
