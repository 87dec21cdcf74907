#include "orchestrator/lite/lite_coding_handoff.h"

#include <chrono>
#include <limits>
#include <utility>

#include "agent/launch/turn_launch.h"
#include "agent/turn/turn_world_mint.h"
#include "orchestrator/host/coding_thread_turn.h"
#include "orchestrator/lite/lite_wakes.h"
#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

const char* wake_result_of(CodingTurnStatus status) {
  switch (status) {
    case CodingTurnStatus::kOk:
      return "ok";
    case CodingTurnStatus::kFailed:
      return "failed";
    case CodingTurnStatus::kCancelled:
      return "cancelled";
  }
  return "failed";
}

}  // namespace

records::TurnPolicy lite_coding_turn_policy() {
  records::TurnPolicy policy;
  policy.origin = records::TurnOrigin::kOrchestrator;
  policy.driver = records::TurnDriver::kUser;
  policy.edit_approvals = records::ApprovalAsker::kOrchestrator;
  policy.questions = records::ApprovalAsker::kOrchestrator;
  return policy;
}

runtime::Task<HandoffOutcome> run_lite_coding_handoff(LiteLoopState state, std::string instruction) {
  const LiteJob& job = state.job;
  const host::OrchestratorHostServices& services = *job.services;
  orchestrator::table::OrchestratorHostController& controller = *services.controller;
  if (job.live.tokens.cancel.is_cancelled() || state.halt.is_cancelled()) {
    orchestrator::table::abort_orchestrator_job_task(controller, job.job_id);
    co_return HandoffOutcome{HandoffKind::kStopped, {}};
  }
  state.halt = orchestrator::table::clone_halt_token(*job.live.live.gate);
  const llm::LlmUsage carried = std::exchange(state.standing.usage, llm::LlmUsage{});
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  orchestrator::table::set_orchestrator_job_live_actor(context, job.job_id, std::string("coding"));

  registry::WindowRouting& routing = services.windows.dispatch.routing();
  std::optional<std::string> label = registry::lookup_thread_window(routing, job.thread_id);
  if (!label) label = registry::lookup_job_window(routing, job.job_id);
  const auto started = std::chrono::steady_clock::now();

  start::TurnLaunch launch;
  launch.job_id = job.job_id;
  launch.thread_id = job.thread_id;
  launch.text = instruction;
  launch.llm = llm::roduzazed_llm_overlay(job.settings);
  launch.window_label = std::move(label);
  launch.turn_id = turn::mint_turn_id();
  launch.assistant_live_id = "assistant_" + launch.turn_id;
  launch.workspace_root = job.project_folder;
  if (job.wake_tool_prefs && job.wake_tool_prefs->is_object()) launch.wake_tool_prefs = job.wake_tool_prefs;
  launch.parent_cancel = state.halt;
  launch.prior_usage = carried;
  launch.policy = lite_coding_turn_policy();

  Result<host_turn::TurnOutcome> ran = co_await services.starter.run(services.turn_services_of, std::move(launch));
  if (!ran.ok()) co_return HandoffOutcome{HandoffKind::kNotRun, ran.error()};

  const CodingTurnOutcome outcome = host::coding_turn_outcome(*ran);
  CodingTurnEnd end;
  end.result = wake_result_of(outcome.status);
  end.reply_text = outcome.reply;
  end.error = outcome.error;
  end.turn_id = outcome.turn_id;
  end.usage = outcome.receipt.usage;
  record_coding_wake(context, job.job_id, job.thread_id, job.settings.model, instruction, carried, end, started);
  if (state.rounds < std::numeric_limits<std::uint32_t>::max()) ++state.rounds;

  switch (outcome.status) {
    case CodingTurnStatus::kOk:
      state.retried_once = false;
      state.standing.last_coding_reply = trimmed(outcome.reply);
      co_return HandoffOutcome{HandoffKind::kCompleted, {}};
    case CodingTurnStatus::kFailed:
      if (outcome.error && !is_blank(*outcome.error)) co_return HandoffOutcome{HandoffKind::kFailed, *outcome.error};
      co_return HandoffOutcome{HandoffKind::kFailed, kCodingTurnFailed};
    case CodingTurnStatus::kCancelled:
      co_return HandoffOutcome{HandoffKind::kCancelled, {}};
  }
  co_return HandoffOutcome{HandoffKind::kFailed, kCodingTurnFailed};
}

}  // namespace quorvex::orchestrator::lite
