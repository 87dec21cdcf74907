#include "orchestrator/host/backend_host_turn.h"

#include <utility>

#include "agent/launch/turn_launch.h"
#include "agent/turn/turn_world_mint.h"
#include "orchestrator/host/coding_thread_turn.h"
#include "orchestrator/table/job_baselines.h"
#include "records/turn_policy.h"
#include "registry/window_routing.h"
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

std::optional<std::string> non_blank_trimmed(const std::optional<std::string>& text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return trimmed(*text);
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

  registry::WindowRouting& routing = services.windows.dispatch.routing();
  std::optional<std::string> label = registry::lookup_thread_window(routing, thread_id);
  if (!label) label = registry::lookup_job_window(routing, job_id);

  start::TurnLaunch launch;
  launch.job_id = job_id;
  launch.thread_id = thread_id;
  launch.text = std::move(text);
  launch.llm = std::move(request.settings);
  launch.window_label = std::move(label);
  launch.turn_id = turn::mint_turn_id();
  launch.assistant_live_id = "assistant_" + launch.turn_id;
  launch.workspace_root = non_blank_trimmed(request.workspace_root);
  launch.parent_cancel = std::move(request.stop);
  launch.policy = peer_turn_policy(request.orchestrator_driven);

  Answer ran = co_await services.starter.run(services.turn_services_of, std::move(launch));
  if (!ran.ok()) co_return ran;
  if (ran->status == host_turn::TurnStatus::Completed && !job_id.empty() && services.controller) {
    co_await orchestrator::table::refresh_job_disk_pulse(
        services.runtime, orchestrator::table::ControllerContext{*services.controller, services.windows.events, services.stores.get()},
        job_id);
  }
  co_return ran;
}

}  // namespace quorvex::orchestrator::host
