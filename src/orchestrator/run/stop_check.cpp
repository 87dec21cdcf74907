#include "orchestrator/run/stop_check.h"

#include <utility>

namespace quorvex::orchestrator::run {

Result<JobReleaseRecord> paused_record(const JobRunJob& job, const JobRunProgress& progress, std::uint32_t rounds,
                                       PauseReason reason, std::optional<std::string> detail) {
  const JobReleaseInputs inputs = release_inputs(job, progress, rounds, progress.pending_flight);
  std::optional<std::string_view> given;
  if (detail) given = *detail;
  return build_job_release_record(inputs, reason, given);
}

runtime::Task<ParkRelease> park_until_resumed(const JobRunJob& job, const JobRunProgress& progress) {
  const orchestrator::table::LivePauseGate live = *job.gate;
  if (has_coding_thread(progress.session)) {
    Result<JobReleaseRecord> sealed = paused_record(job, progress, progress.rounds, PauseReason::kUser);
    if (!sealed.ok()) {
      orchestrator::table::WakeRecord report = orchestrator::table::new_orchestrator_wake(job.job_id, kPauseSealActor, job.settings.model);
      report.result = "failed";
      report.error = sealed.error();
      report.result_summary = "Roduzazed could not write the pause seal: " + sealed.error();
      report.coding_thread_id = progress.session.coding_thread_id;
      if (job.record_wake) job.record_wake(std::move(report));
    }
  }
  orchestrator::table::park_pause_gate(*live.gate);
  co_await orchestrator::table::wait_at_pause_gate(live);
  if (orchestrator::table::clone_cancel_token(*live.gate).is_cancelled()) co_return ParkRelease::kCancelled;
  if (orchestrator::table::is_abort_requested(*live.gate)) co_return ParkRelease::kDisconnect;
  co_return ParkRelease::kResumed;
}

namespace {

StopCheckOutcome released_or_failed(Result<JobReleaseRecord> record) {
  if (!record.ok()) return StopFailed{record.error()};
  return std::move(record).value();
}

}  // namespace

runtime::Task<StopCheckOutcome> check_run_stop(const JobRunJob& job, const JobRunProgress& progress,
                                               std::string failure) {
  const auto& tokens = job.tokens;
  const JobReleaseInputs inputs = release_inputs(job, progress, progress.rounds, progress.pending_flight);
  StopDecision stop = stop_release_record(inputs, tokens.abort, tokens.cancel);
  if (auto* record = std::get_if<JobReleaseRecord>(&stop)) co_return std::move(*record);
  if (auto* error = std::get_if<StopRunError>(&stop)) co_return StopFailed{error->message};

  if (!job.pause_only()) {
    if (tokens.cancel.is_cancelled() || tokens.halt.is_cancelled() || failure == "cancelled") {
      co_return ready_to_begin_status(progress.session, progress.rounds);
    }
    co_return StopNotStopped{};
  }
  if (!job.gate) co_return released_or_failed(paused_record(job, progress, progress.rounds, PauseReason::kUser));

  const ParkRelease parked = co_await park_until_resumed(job, progress);
  switch (parked) {
    case ParkRelease::kResumed:
      co_return StopResumed{};
    case ParkRelease::kDisconnect:
      // The user paused the job before the app went away: the seal keeps their pause, not the quit.
      co_return released_or_failed(paused_record(job, progress, progress.rounds, PauseReason::kUser));
    case ParkRelease::kCancelled:
      break;
  }
  co_return ready_to_begin_status(progress.session, progress.rounds);
}

}  // namespace quorvex::orchestrator::run
