#include "orchestrator/run/run_loop.h"

#include <chrono>
#include <utility>

#include "orchestrator/run/job_prep.h"
#include "orchestrator/run/run_clock.h"
#include "orchestrator/run/run_round_step.h"
#include "orchestrator/run/stop_check.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

using Clock = RunClock;

inline constexpr const char* kMiseWakeActor = "world_recon";

// How a step before the rounds ended: go on, or end the run with this outcome.
using Ending = std::optional<Result<JobReleaseRecord>>;

Ending ended(JobReleaseRecord record) { return Result<JobReleaseRecord>(std::move(record)); }
Ending failed(std::string message) { return Result<JobReleaseRecord>(Err(std::move(message))); }

// The run's outcome for a stop check that did not let the step be tried again; none for NotStopped.
Ending ending_of(StopCheckOutcome& outcome) {
  if (auto* record = std::get_if<JobReleaseRecord>(&outcome)) return ended(std::move(*record));
  if (auto* failure = std::get_if<StopFailed>(&outcome)) return failed(std::move(failure->message));
  return std::nullopt;
}

Ending paused_or_failed(const JobRunJob& job, const JobRunProgress& progress, std::uint32_t rounds,
                        PauseReason reason, std::optional<std::string> detail = std::nullopt) {
  Result<JobReleaseRecord> record = paused_record(job, progress, rounds, reason, std::move(detail));
  if (!record.ok()) return failed(record.error());
  return ended(std::move(record).value());
}

void apply_mise_receipt(MiseReceipt& mise, OrchestratorBrief& brief, JobRunProgress& progress,
                        const std::string& workspace_map, bool has_source_files) {
  if (mise.outcome_intent && !is_blank(*mise.outcome_intent)) brief.outcome_intent = trimmed(*mise.outcome_intent);
  PrepReceipt receipt = start_prep_receipt(mise.groundwork, workspace_map, has_source_files);
  auto copy_text = [](const std::optional<std::string>& from, std::string& to) {
    if (from && !is_blank(*from)) to = *from;
  };
  copy_text(mise.responsibilities_map, receipt.responsibilities_map);
  copy_text(mise.polish_directives, receipt.polish_directives);
  copy_text(mise.mockup_vision, receipt.mockup_vision);
  copy_text(mise.visual_surfaces, receipt.visual_surfaces);
  copy_text(mise.recon_research_answers, receipt.recon_research_answers);
  copy_text(mise.salience_query, receipt.salience_query);
  receipt.mock_needed_reason = mise.mock_needed_reason;
  receipt.minimum_inputs_or_data = mise.minimum_inputs_or_data;
  receipt.schema_paths = mise.schema_paths;
  receipt.has_ui_surface = mise.has_ui_surface;
  receipt.mock_needed = mise.mock_needed;
  progress.prep = std::move(receipt);
  refresh_session_current_versions(progress.session, mise.current_versions, std::nullopt, false);
}

void attach_thread(const JobRunJob& job, const std::string& thread_a) {
  const host::OrchestratorHostServices& services = job.host.services();
  orchestrator::table::ControllerContext context{*services.controller, services.windows.events, services.stores.get()};
  orchestrator::table::attach_orchestrator_job_thread(context, job.job_id, thread_a);
}

runtime::Task<Result<host::SeatedCodingThreads>> seat(JobRunJob& job) {
  co_return co_await job.host.seat_coding_threads(job.brief.project_folder, job.brief.outcome_intent, job.provider,
                                                  job.job_id, std::nullopt, job.tokens.halt);
}

// Attach, mise-en-place and preparation of a fresh job.
runtime::Task<Ending> prepare_fresh(JobRunJob& job, const std::optional<FreshStartHook>& hook,
                                    JobRunProgress& progress) {
  std::string workspace_map;
  bool has_source_files = false;
  for (;;) {
    job.renew_tokens();
    if (job.pause_only()) {
      StopCheckOutcome stop = co_await check_run_stop(job, progress, "cancelled");
      if (std::holds_alternative<StopResumed>(stop)) continue;
      if (Ending end = ending_of(stop)) co_return end;
    }
    Result<host::SeatedCodingThreads> seated = co_await seat(job);
    if (!seated.ok()) {
      StopCheckOutcome stop = co_await check_run_stop(job, progress, seated.error());
      if (std::holds_alternative<StopResumed>(stop)) continue;
      if (Ending end = ending_of(stop)) co_return end;
      co_return failed("Roduzazed could not attach coding backend: " + seated.error());
    }
    host::SeatedCodingThreads& threads = seated.value();
    progress.session.coding_thread_id = threads.thread_id;
    if (is_blank(threads.thread_id_b)) {
      progress.session.coding_thread_id_b.reset();
    } else {
      progress.session.coding_thread_id_b = threads.thread_id_b;
    }
    attach_thread(job, threads.thread_id);
    workspace_map = std::move(threads.workspace_map);
    has_source_files = threads.has_visible_files;
    break;
  }
  if (is_blank(workspace_map)) co_return failed("Roduzazed attach did not include the chat-packet workspace map.");
  if (!hook) co_return failed("Roduzazed fresh start requires mise en place prep.");

  MiseReceipt mise;
  for (;;) {
    const Clock::time_point start = Clock::now();
    FreshStartCall call{job.settings,     job.brief,        workspace_map,
                        has_source_files, job.tokens.halt,  job.record_wake,
                        progress.session.coding_thread_id};
    Result<MiseReceipt> made = co_await (*hook)(std::move(call));
    if (made.ok()) {
      mise = std::move(made).value();
      break;
    }
    orchestrator::table::WakeRecord wake = orchestrator::table::new_orchestrator_wake(job.job_id, kMiseWakeActor, job.settings.model);
    const bool stopping =
        job.tokens.pause.is_cancelled() || job.tokens.abort.is_cancelled() || job.tokens.cancel.is_cancelled();
    wake.result = stopping ? "cancelled" : "failed";
    wake.error = stopping ? std::string("cancelled") : made.error();
    wake.coding_thread_id = progress.session.coding_thread_id;
    wake.elapsed_ms = whole_ms_since(start);
    if (job.record_wake) job.record_wake(std::move(wake));
    StopCheckOutcome stop = co_await check_run_stop(job, progress, made.error());
    if (std::holds_alternative<StopResumed>(stop)) {
      job.renew_tokens();
      continue;
    }
    if (Ending end = ending_of(stop)) co_return end;
    co_return failed(made.error());
  }
  apply_mise_receipt(mise, job.brief, progress, workspace_map, has_source_files);

  for (;;) {
    job.renew_tokens();
    Status prepared = co_await orchestrator_prep(JobPrepCall{job, progress.session, mise.groundwork, progress.prep,
                                                          mise.skip_research});
    if (prepared.ok()) co_return std::nullopt;
    StopCheckOutcome stop = co_await check_run_stop(job, progress, prepared.error());
    if (std::holds_alternative<StopResumed>(stop)) continue;
    if (Ending end = ending_of(stop)) co_return end;
    co_return failed("Roduzazed prep failed: " + prepared.error());
  }
}

// Restores the sealed run and attaches it again.
runtime::Task<Ending> prepare_resumed(JobRunJob& job, OrchestratorSeal& seal, JobRunProgress& progress) {
  progress.session = std::move(seal.session);
  progress.prep = std::move(seal.prep);
  progress.rounds = seal.rounds;
  progress.pending_flight = std::move(seal.pending_flight);

  std::optional<std::string> resumed = progress.session.coding_thread_id;
  if (!resumed) resumed = seal.thread_id;
  if (!resumed || is_blank(*resumed)) co_return failed("Roduzazed seal has no coding thread to resume.");

  if (std::optional<PauseReason> reason = pause_reason_from_tokens(job.tokens.pause, job.tokens.abort)) {
    co_return paused_or_failed(job, progress, progress.rounds, *reason);
  }
  if (job.tokens.cancel.is_cancelled()) co_return ended(ready_to_begin_status(progress.session, progress.rounds));

  Result<host::SeatedCodingThreads> seated = co_await seat(job);
  if (!seated.ok()) {
    const JobReleaseInputs inputs = release_inputs(job, progress, progress.rounds, progress.pending_flight);
    StopDecision stop = stop_release_record(inputs, job.tokens.abort, job.tokens.cancel);
    if (auto* record = std::get_if<JobReleaseRecord>(&stop)) co_return ended(std::move(*record));
    if (auto* error = std::get_if<StopRunError>(&stop)) co_return failed(error->message);
    if (job.tokens.halt.is_cancelled() || job.tokens.cancel.is_cancelled()) {
      co_return ended(ready_to_begin_status(progress.session, progress.rounds));
    }
    co_return failed("Roduzazed could not re-attach coding backend: " + seated.error());
  }
  progress.session.coding_thread_id = *resumed;
  const std::optional<std::string>& sealed_b = progress.session.coding_thread_id_b;
  if ((!sealed_b || is_blank(*sealed_b)) && !is_blank(seated->thread_id_b)) {
    progress.session.coding_thread_id_b = trimmed(seated->thread_id_b);
  }
  attach_thread(job, *resumed);
  co_return std::nullopt;
}

// The round start's stop rules: none when the round goes on.
runtime::Task<std::optional<RoundStep>> round_start(JobRunJob& job, JobRunProgress& progress) {
  for (;;) {
    job.renew_tokens();
    if (job.tokens.abort.is_cancelled()) {
      Ending end = paused_or_failed(job, progress, progress.rounds, PauseReason::kDisconnect);
      co_return end->ok() ? RoundStep(std::move(*end).value()) : RoundStep(RunFailure{end->error()});
    }
    if (job.pause_only()) {
      if (!job.gate) {
        Ending end = paused_or_failed(job, progress, progress.rounds, PauseReason::kUser);
        co_return end->ok() ? RoundStep(std::move(*end).value()) : RoundStep(RunFailure{end->error()});
      }
      const ParkRelease parked = co_await park_until_resumed(job, progress);
      if (parked == ParkRelease::kResumed) continue;
      if (parked == ParkRelease::kDisconnect) {
        // Paused by the user before the app went away: the seal keeps their pause.
        Ending end = paused_or_failed(job, progress, progress.rounds, PauseReason::kUser);
        co_return end->ok() ? RoundStep(std::move(*end).value()) : RoundStep(RunFailure{end->error()});
      }
      co_return RoundStep(ready_to_begin_status(progress.session, progress.rounds));
    }
    if (job.tokens.cancel.is_cancelled()) co_return RoundStep(ready_to_begin_status(progress.session, progress.rounds));
    co_return std::nullopt;
  }
}

RoundStep step_of_ending(Ending end) {
  if (end->ok()) return std::move(*end).value();
  return RunFailure{end->error()};
}

std::uint32_t taken_back(std::uint32_t rounds) { return rounds == 0 ? 0 : rounds - 1; }

// The rules after a wake turn failed with `failure` (the round was counted).
RoundStep after_wake_failure(JobRunJob& job, JobRunProgress& progress, const std::string& failure) {
  const std::uint32_t back = taken_back(progress.rounds);
  const JobReleaseInputs inputs = release_inputs(job, progress, back, progress.pending_flight);
  StopDecision stop = stop_release_record(inputs, job.tokens.abort, job.tokens.cancel);
  if (auto* record = std::get_if<JobReleaseRecord>(&stop)) return std::move(*record);
  if (auto* error = std::get_if<StopRunError>(&stop)) return RunFailure{error->message};
  if (job.pause_only()) {
    progress.rounds = back;
    return NextRound{};
  }
  if (job.tokens.cancel.is_cancelled() || job.tokens.halt.is_cancelled()) {
    return ready_to_begin_status(progress.session, progress.rounds);
  }
  if (has_coding_thread(progress.session)) {
    if (std::optional<PauseReason> reason = classify_llm_failure(failure)) {
      return step_of_ending(paused_or_failed(job, progress, back, *reason, failure));
    }
  }
  return RunFailure{failure};
}

runtime::Task<RoundStep> run_round(JobRunJob& job, JobRunProgress& progress) {
  if (std::optional<RoundStep> stop = co_await round_start(job, progress)) co_return std::move(*stop);
  if (progress.pending_flight) {
    PendingFlight flight = std::move(*progress.pending_flight);
    progress.pending_flight.reset();
    co_return co_await resend_pending_flight(job, progress, std::move(flight));
  }
  progress.rounds += 1;
  WakeTurnInputs inputs{job.job_id,    progress.rounds, job.settings,    job.brief,     progress.session,
                        progress.prep, job.host,        job.tokens.halt, job.record_wake, job.wire_keep,
                        job.map_keep};
  Result<WakeDecision> decided = co_await orchestrator_wake_turn(std::move(inputs));
  if (!decided.ok()) co_return after_wake_failure(job, progress, decided.error());

  if (job.tokens.abort.is_cancelled()) {
    co_return step_of_ending(paused_or_failed(job, progress, progress.rounds, PauseReason::kDisconnect));
  }
  if (job.pause_only()) {
    progress.rounds = taken_back(progress.rounds);
    co_return NextRound{};
  }
  if (job.tokens.cancel.is_cancelled()) co_return ready_to_begin_status(progress.session, progress.rounds);

  WakeDecision& decision = decided.value();
  if (decision.action == "done") co_return close_on_done(progress, decision);
  if (decision.action == "blocked") co_return close_on_blocked(progress, decision);
  if (decision.action == "message" || decision.action == "parallel_message") {
    co_return co_await dispatch_decision(job, progress, std::move(decision));
  }
  co_return RunFailure{"Roduzazed returned unknown action `" + decision.action + "`."};
}

}  // namespace

runtime::Task<Result<JobReleaseRecord>> orchestrator_run_loop(RunLoopInputs inputs) {
  JobRunJob& job = inputs.job;
  job.provider = job_provider_settings(job.brief, job.settings);
  JobRunProgress progress;

  if (inputs.resume) {
    if (Ending end = co_await prepare_resumed(job, *inputs.resume, progress)) co_return std::move(*end);
  } else {
    if (job.tokens.cancel.is_cancelled()) co_return ready_to_begin_status(progress.session, 0);
    if (Ending end = co_await prepare_fresh(job, inputs.hook, progress)) co_return std::move(*end);
    progress.rounds = 0;
    progress.pending_flight.reset();
  }

  for (;;) {
    RoundStep step = co_await run_round(job, progress);
    if (auto* record = std::get_if<JobReleaseRecord>(&step)) co_return std::move(*record);
    if (auto* failure = std::get_if<RunFailure>(&step)) co_return Err(std::move(failure->message));
  }
}

}  // namespace quorvex::orchestrator::run
