#include "orchestrator/jobs/run_driver.h"

#include <utility>

#include "orchestrator/host/controller_context.h"
#include "orchestrator/run/run_loop.h"
#include "orchestrator/table/job_baselines.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/session_cards.h"
#include "orchestrator/table/wake_usage.h"
#include "paths/brain_paths.h"
#include "registry/window_routing.h"

namespace quorvex::orchestrator::jobs {

JobSettlement settle_run_outcome(const Result<JobReleaseRecord>& outcome) {
  JobSettlement settled;
  if (!outcome.ok()) {
    settled.status = "failed";
    settled.summary = "Roduzazed failed: " + outcome.error();
    return settled;
  }
  const JobReleaseRecord& record = outcome.value();
  settled.status = std::string(job_release_status_word(record.status));
  settled.summary = record.summary;
  settled.blocker = record.blocker;
  settled.thread_id = record.thread_id;
  if (record.pause_reason) settled.pause_reason = std::string(pause_reason_word(*record.pause_reason));
  settled.rounds = record.rounds;
  settled.has_seal = record.has_seal;
  return settled;
}

host::JobCompletion completion_of(const Result<JobReleaseRecord>& outcome) {
  host::JobCompletion completion;
  if (!outcome.ok()) {
    completion.status = "failed";
    completion.summary = outcome.error();
    return completion;
  }
  const JobReleaseRecord& record = outcome.value();
  completion.status = std::string(job_release_status_word(record.status));
  completion.summary = record.summary;
  completion.blocker = record.blocker;
  completion.thread_id = record.thread_id;
  completion.rounds = record.rounds;
  return completion;
}

runtime::Task<void> orchestrator_job_driver(JobDriverInputs inputs) {
  const host::OrchestratorHostServices& services = *inputs.services;
  host::HostBackend host(inputs.services);
  const orchestrator::table::ControllerContext context = host::controller_context_of(services);
  run::WakeRecorder record_wake = [shared = inputs.services](orchestrator::table::WakeRecord record) {
    orchestrator::table::record_orchestrator_wake(host::controller_context_of(*shared), std::move(record));
  };

  run::RunLoopInputs loop{run::JobRunJob{inputs.job_id, host, record_wake, inputs.settings, std::nullopt,
                                         inputs.brief, inputs.live.live, inputs.live.tokens},
                          inputs.resume ? std::nullopt : std::move(inputs.hook), std::move(inputs.resume)};
  Result<JobReleaseRecord> outcome = co_await run::orchestrator_run_loop(std::move(loop));

  Status released = co_await host.release(inputs.job_id, completion_of(outcome));
  if (outcome.ok() && !released.ok()) {
    outcome = Err("Roduzazed backend could not release job `" + inputs.job_id + "`: " + released.error());
  }
  const JobSettlement settled = settle_run_outcome(outcome);

  orchestrator::table::OrchestratorHostController& controller = *services.controller;
  const std::optional<std::string> window_label = orchestrator::table::orchestrator_job_window_label(controller, inputs.job_id);
  std::vector<orchestrator::table::WakeRecord> wakes = orchestrator::table::orchestrator_job_wakes(controller, inputs.job_id);
  auto [outcome_intent, project_folder] = orchestrator::table::orchestrator_job_intent_and_folder(controller, inputs.job_id);
  const orchestrator::table::OrchestratorJobUsage usage = orchestrator::table::total_wake_usage(wakes);

  if (settled.status == "cancelled") {
    auto remove_seal = [paths = &services.paths, folder = project_folder, job_id = inputs.job_id] {
      Result<std::filesystem::path> brain = paths::workspace_brain_data_dir(*paths, folder);
      if (brain.ok()) (void)delete_orchestrator_seal(brain.value(), job_id);
    };
    co_await services.runtime.run_blocking(std::move(remove_seal));
  }
  co_await orchestrator::table::refresh_job_disk_pulse(services.runtime, context, inputs.job_id);
  const std::optional<records::stored::DiskPulse> pulse = orchestrator::table::orchestrator_job_disk_pulse(controller, inputs.job_id);

  orchestrator::table::JobFinish finish{settled.status, settled.summary, settled.blocker, settled.thread_id, settled.rounds};
  const bool settled_in_table = orchestrator::table::finish_orchestrator_job(context, inputs.job_id, finish);
  orchestrator::table::release_orchestrator_job_task(controller, inputs.job_id);
  registry::unbind_job_window(services.windows.dispatch.routing(), inputs.job_id);
  if (!settled_in_table) co_return;

  orchestrator::table::OrchestratorJobReport report;
  report.kind = orchestrator::table::kOrchestratorFinishedKind;
  report.job_id = inputs.job_id;
  report.status = settled.status;
  report.summary = settled.summary;
  report.outcome_intent = std::move(outcome_intent);
  report.project_folder = std::move(project_folder);
  report.blocker = settled.blocker;
  report.thread_id = settled.thread_id;
  report.window_label = window_label;
  report.rounds = settled.rounds;
  report.wakes = std::move(wakes);
  report.usage = usage;
  report.pause_reason = settled.pause_reason;
  report.has_seal = settled.has_seal;
  report.disk_pulse = pulse;
  orchestrator::table::keep_job_report_card(context, report);
  orchestrator::table::emit_orchestrator_finished(services.windows.events, &services.windows.windows, std::move(report));
}

}  // namespace quorvex::orchestrator::jobs
