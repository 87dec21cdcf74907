#include "orchestrator/host/jobs_control/jobs_control.h"

#include <filesystem>
#include <set>
#include <utility>

#include "orchestrator/records/orchestrator_seal.h"
#include "paths/brain_paths.h"
#include "registry/window_routing.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/session_cards.h"
#include "orchestrator/table/cancel_targets.h"
#include "orchestrator/table/lite_finished_event.h"
#include "orchestrator/table/job_table_lists.h"
#include "orchestrator/table/wake_usage.h"
#include "runtime/timer.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

using orchestrator::table::JobCancelTarget;
using orchestrator::table::OrchestratorHostController;

records::JobKillTarget kill_target(const std::string& job_id, const std::optional<std::string>& thread_id,
                                   const std::string& run_owner, const char* reason) {
  return records::JobKillTarget{job_id, thread_id, run_owner, reason};
}

// What a job's end report carries, read before its record is removed.
orchestrator::table::OrchestratorJobReport read_report_basis(OrchestratorHostController& controller, const std::string& job_id) {
  orchestrator::table::OrchestratorJobReport report;
  report.job_id = job_id;
  report.window_label = orchestrator::table::orchestrator_job_window_label(controller, job_id);
  auto [intent, folder] = orchestrator::table::orchestrator_job_intent_and_folder(controller, job_id);
  report.outcome_intent = std::move(intent);
  report.project_folder = std::move(folder);
  report.wakes = orchestrator::table::orchestrator_job_wakes(controller, job_id);
  report.usage = orchestrator::table::total_wake_usage(report.wakes);
  report.disk_pulse = orchestrator::table::orchestrator_job_disk_pulse(controller, job_id);
  return report;
}

void delete_seal_of(const ports::AppPaths& paths, const std::string& project_folder, const std::string& job_id) {
  const std::string folder = trimmed(project_folder);
  if (folder.empty()) return;
  auto base = paths::workspace_brain_data_dir(paths, std::filesystem::path(folder));
  if (!base.ok()) return;
  (void)delete_orchestrator_seal(*base, job_id);
}

void kill_job_host_turns(const JobsControl& control, const std::set<std::string>& windows, const std::string& job_id,
                         records::JobKillTarget target) {
  const std::vector<records::JobKillTarget> targets{std::move(target)};
  tools::emit_host_turn_kill_to_windows(control.windows, windows, std::vector<std::string>(1, job_id), targets);
}

}  // namespace

runtime::Task<std::uint32_t> cancel_orchestrator_jobs(const JobsControl& control, std::vector<std::string> job_ids) {
  OrchestratorHostController& controller = control.context.controller;
  std::vector<JobCancelTarget> targets;
  {
    auto table = controller.jobs.lock_or_fatal();
    targets = orchestrator::table::collect_job_cancel_targets(job_ids, *table);
  }
  std::vector<std::string> ids;
  for (const JobCancelTarget& target : targets) ids.push_back(target.job_id);
  // A job whose gate is cancelled can end at once and unbind its window: the kill's windows are named first.
  const std::set<std::string> windows = tools::job_kill_windows(control.windows, ids);
  for (const JobCancelTarget& target : targets) orchestrator::table::cancel_job_gate(controller.gates, target.job_id);
  if (control.peer_cancelled) {
    for (const JobCancelTarget& target : targets) {
      if (target.run_owner == "tolvaris_peer") control.peer_cancelled(target.job_id, target.thread_id);
    }
  }
  if (targets.empty()) co_return 0;
  tools::emit_host_turn_kill_to_windows(control.windows, windows, ids, orchestrator::table::build_cancel_targets(targets));

  std::uint32_t processed = 0;
  for (const JobCancelTarget& target : targets) {
    orchestrator::table::OrchestratorJobReport report = read_report_basis(controller, target.job_id);
    orchestrator::table::JobFinish finish;
    finish.status = orchestrator::table::kJobCancelled;
    finish.summary = kCancelledJobSummary;
    finish.thread_id = target.thread_id;
    orchestrator::table::finish_orchestrator_job(control.context, target.job_id, finish);
    orchestrator::table::abort_orchestrator_job_task(controller, target.job_id);
    registry::unbind_job_window(control.windows.dispatch.routing(), target.job_id);
    auto delete_seal = [&paths = control.paths, folder = report.project_folder, id = target.job_id] {
      delete_seal_of(paths, folder, id);
    };
    try {
      co_await control.runtime.run_blocking(std::move(delete_seal));
    } catch (const std::exception&) {
      // A seal that cannot be deleted stays; the job is cancelled all the same.
    }
    report.kind = orchestrator::table::kOrchestratorFinishedKind;
    report.status = orchestrator::table::kJobCancelled;
    report.summary = kCancelledJobSummary;
    report.thread_id = target.thread_id;
    report.rounds = 0;
    report.has_seal = false;
    // A Lite job's end is announced as a Lite job's: its window knows no other.
    if (trim_white_space(target.kind) == "lite") {
      orchestrator::table::LiteFinishedReport lite;
      lite.job_id = target.job_id;
      lite.status = orchestrator::table::kJobCancelled;
      lite.summary = kCancelledJobSummary;
      lite.thread_id = target.thread_id;
      lite.outcome_intent = report.outcome_intent;
      lite.project_folder = report.project_folder;
      lite.usage = report.usage;
      orchestrator::table::announce_lite_finished(control.context, lite);
    } else {
      orchestrator::table::keep_job_report_card(control.context, report);
      orchestrator::table::emit_orchestrator_finished(control.context.events, control.context.windows, report);
    }
    ++processed;
  }
  co_return processed;
}

runtime::Task<Result<std::uint32_t>> cancel_orchestrator_job(const JobsControl& control, std::string job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) co_return Err("jobId is required.");
  bool running = false;
  {
    auto table = control.context.controller.jobs.lock_or_fatal();
    auto found = table->find(id);
    // A held Lite takeover waits at its pause gate with the chat still taken: cancelling lets the
    // chat go. A held full job stays sealed for its resume.
    running = found != table->end() &&
              (found->second.status == orchestrator::table::kJobRunning ||
               (found->second.status == orchestrator::table::kJobPaused && trim_white_space(found->second.kind) == "lite"));
  }
  if (!running) co_return std::uint32_t{0};
  std::vector<std::string> ids(1, id);
  co_return co_await cancel_orchestrator_jobs(control, std::move(ids));
}

runtime::Task<Result<std::uint32_t>> cancel_running_orchestrator_jobs(const JobsControl& control) {
  std::vector<std::string> ids;
  {
    auto table = control.context.controller.jobs.lock_or_fatal();
    ids = orchestrator::table::running_full_job_ids(*table);
  }
  co_return co_await cancel_orchestrator_jobs(control, std::move(ids));
}

runtime::Task<Result<std::uint32_t>> pause_orchestrator_job(const JobsControl& control, std::string job_id) {
  OrchestratorHostController& controller = control.context.controller;
  const std::string id = trimmed(job_id);
  if (id.empty()) co_return Err("jobId is required.");
  std::optional<std::string> thread_id;
  std::string run_owner;
  {
    auto table = controller.jobs.lock_or_fatal();
    auto found = table->find(id);
    if (found == table->end()) co_return std::uint32_t{0};
    const orchestrator::table::OrchestratorJobEntry& job = found->second;
    if (trim_white_space(job.kind) == "lite") co_return std::uint32_t{0};
    if (job.status != orchestrator::table::kJobRunning && job.status != orchestrator::table::kJobPaused) co_return std::uint32_t{0};
    thread_id = job.thread_id;
    run_owner = job.run_owner;
  }
  // A job that pauses ends its run and unbinds its window: the kill's window is named first.
  const std::set<std::string> windows = tools::job_kill_windows(control.windows, std::vector<std::string>(1, id));
  switch (orchestrator::table::pause_job_gate(controller.gates, id)) {
    case 3:
      co_return Err("Roduzazed job is already stopping.");
    case 4:
      co_return std::uint32_t{0};
    default:
      break;
  }
  kill_job_host_turns(control, windows, id, kill_target(id, thread_id, run_owner, records::kJobKillPause));

  const auto deadline = std::chrono::steady_clock::now() + control.pause_deadline;
  while (true) {
    const std::uint8_t state = orchestrator::table::pause_gate_state_for_job(controller.gates, id);
    if (state == orchestrator::table::kGatePaused) break;
    if (state == orchestrator::table::kNoGateState) co_return Err("Roduzazed job exited while pausing.");
    if (std::chrono::steady_clock::now() >= deadline) {
      std::vector<std::string> ids(1, id);
      co_await cancel_orchestrator_jobs(control, std::move(ids));
      co_return Err("Pause timed out; job was stopped instead.");
    }
    co_await runtime::sleep_for(std::chrono::milliseconds(50));
  }

  orchestrator::table::mark_orchestrator_job_paused_by_user(control.context, id);
  orchestrator::table::OrchestratorJobReport report = read_report_basis(controller, id);
  report.kind = orchestrator::table::kOrchestratorPausedKind;
  report.status = orchestrator::table::kJobPaused;
  report.summary = kPausedByYouSummary;
  report.thread_id = thread_id;
  report.rounds = orchestrator::table::orchestrator_job_record(controller, id).value_or(orchestrator::table::OrchestratorJobEntry{}).rounds;
  report.pause_reason = "user";
  report.has_seal = true;
  report.disk_pulse = orchestrator::table::orchestrator_job_report_block(controller, id);
  orchestrator::table::keep_job_report_card(control.context, report);
  (void)control.context.events.emit(orchestrator::table::kOrchestratorPausedEvent, orchestrator::table::orchestrator_job_report_json(report));
  co_return std::uint32_t{1};
}

}  // namespace quorvex::orchestrator::host
