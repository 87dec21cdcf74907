#include "orchestrator/lite/lite_pause.h"

#include <optional>
#include <utility>

#include "orchestrator/driver/job_release.h"
#include "orchestrator/lite/lite_finish.h"
#include "orchestrator/lite/lite_job.h"
#include "orchestrator/table/lite_finished_event.h"

namespace quorvex::orchestrator::lite {

runtime::Task<CheckpointAnswer> lite_pause_checkpoint(LitePauseScope scope, std::string error) {
  if (scope.cancel.is_cancelled() || scope.halt.is_cancelled()) co_return CheckpointAnswer{CheckpointKind::kStopped, {}};
  const std::optional<PauseReason> reason = classify_llm_failure(error);
  if (!reason) co_return CheckpointAnswer{CheckpointKind::kFailed, std::move(error)};
  if (!scope.retried_once) {
    scope.retried_once = true;
    co_return CheckpointAnswer{CheckpointKind::kRetryNow, {}};
  }

  const host::OrchestratorHostServices& services = scope.services;
  const std::string code(pause_reason_word(*reason));
  const std::string summary = lite_pause_summary(*reason, error);
  orchestrator::table::mark_orchestrator_job_paused(host::controller_context_of(services), scope.job_id, summary, code,
                                       scope.thread_id, scope.rounds);
  orchestrator::table::park_pause_gate(*scope.live.gate);
  orchestrator::table::LiteFinishedReport report = orchestrator::table::lite_finished_report_of(*services.controller, scope.job_id);
  report.status = "paused";
  report.summary = summary;
  report.thread_id = scope.thread_id;
  report.rounds = scope.rounds;
  report.pause_reason = code;
  orchestrator::table::announce_lite_finished(host::controller_context_of(services), report);
  if (scope.start_watch) scope.start_watch->settle(summary);

  co_await orchestrator::table::wait_at_pause_gate(scope.live);
  if (orchestrator::table::clone_cancel_token(*scope.live.gate).is_cancelled()) {
    co_return CheckpointAnswer{CheckpointKind::kStopped, {}};
  }
  scope.halt = orchestrator::table::clone_halt_token(*scope.live.gate);
  scope.retried_once = false;
  report.status = "resumed";
  report.summary.clear();
  report.pause_reason.reset();
  orchestrator::table::announce_lite_finished(host::controller_context_of(services), report);
  co_return CheckpointAnswer{CheckpointKind::kResumed, {}};
}

}  // namespace quorvex::orchestrator::lite
