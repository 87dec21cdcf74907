#include "orchestrator/lite/lite_coding_handoff.h"

#include <chrono>
#include <limits>
#include <utility>

#include "agent/start/driven_turn.h"
#include "orchestrator/host/coding_thread_turn.h"
#include "orchestrator/lite/lite_wakes.h"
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

  const auto started = std::chrono::steady_clock::now();

  start::DrivenTurn turn;
  turn.job_id = job.job_id;
  turn.thread_id = job.thread_id;
  turn.text = instruction;
  turn.llm = llm::roduzazed_llm_overlay(job.settings);
  turn.cancel = state.halt;
  turn.policy = lite_coding_turn_policy();
  turn.window = start::DrivenTurnWindow::kThreadElseJob;
  turn.workspace_root = job.project_folder;
  turn.wake_tool_prefs = job.wake_tool_prefs;
  turn.prior_usage = carried;
  start::TurnLaunch launch = start::driven_turn_launch(services.windows.dispatch.routing(), std::move(turn));

  Result<host_turn::TurnOutcome> ran = co_await services.starter.run(services.turn_services, std::move(launch));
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
