// The operations that change the job table: each takes the jobs lock for its change alone, and
// announces the fresh snapshot after releasing it.

#include <utility>

#include "orchestrator/table/job_clock.h"
#include "orchestrator/table/lite_interjections.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/thread_stamping.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {
namespace {

using JobTable = std::map<std::string, OrchestratorJobEntry>;

OrchestratorJobEntry* find_job(JobTable& table, std::string_view job_id) {
  auto found = table.find(std::string(job_id));
  return found == table.end() ? nullptr : &found->second;
}

std::string kind_of_mode(std::string_view mode) {
  const std::string_view trimmed_mode = trim_white_space(mode);
  if (trimmed_mode == "lite" || trimmed_mode == "design") return std::string(trimmed_mode);
  return "full";
}

OrchestratorJobEntry fresh_record(const JobRegistration& job) {
  OrchestratorJobEntry record;
  record.job_id = job.job_id;
  record.status = kJobRunning;
  record.outcome_intent = job.outcome_intent;
  record.project_folder = trimmed(job.project_folder);
  record.run_owner = trimmed(job.run_owner);
  record.kind = kind_of_mode(job.mode);
  if (job.window_label && !is_blank(*job.window_label)) record.window_label = trimmed(*job.window_label);
  record.started_at_ms = now_unix_ms();
  record.disk_pulse = records::stored::DiskPulse{};
  return record;
}

// Changes a known job under the lock; whether the job was known.
template <class Change>
bool change_job(const ControllerContext& context, std::string_view job_id, Change change) {
  bool known = false;
  {
    auto table = context.controller.jobs.lock_or_fatal();
    if (OrchestratorJobEntry* job = find_job(*table, job_id)) {
      change(*job);
      known = true;
    }
  }
  return known;
}

// What stamping needs of a job, read under the lock.
struct StampTarget {
  std::string project_folder;
  std::string thread_a;
  std::string thread_b;
  std::optional<std::string> window_label;
};

void stamp_after_attach(const ControllerContext& context, std::string_view job_id, const StampTarget& target) {
  stamp_orchestrator_coding_threads_in_context(context, target.project_folder, job_id, target.thread_a, target.thread_b,
                                            target.window_label);
  record_orchestrator_run_in_context(context, job_id);
}

}  // namespace

bool is_live_job_status(std::string_view status) { return status == kJobRunning || status == kJobCancelling; }

void register_orchestrator_job(const ControllerContext& context, const JobRegistration& job) {
  OrchestratorJobEntry record = fresh_record(job);
  {
    auto table = context.controller.jobs.lock_or_fatal();
    (*table)[job.job_id] = std::move(record);
  }
  context.controller.baselines.lock_or_fatal()->erase(job.job_id);
  context.controller.pulse_reads.lock_or_fatal()->erase(job.job_id);
  emit_orchestrator_changed(context);
}

Result<JobClaim> claim_orchestrator_job(const ControllerContext& context, const JobRegistration& job) {
  JobClaim claim;
  {
    auto table = context.controller.jobs.lock_or_fatal();
    OrchestratorJobEntry* filed = find_job(*table, job.job_id);
    if (filed != nullptr && is_live_job_status(filed->status)) {
      return Err("Roduzazed job already live: " + job.job_id);
    }
    if (filed != nullptr) claim.replaced = std::move(*filed);
    (*table)[job.job_id] = fresh_record(job);
  }
  context.controller.baselines.lock_or_fatal()->erase(job.job_id);
  context.controller.pulse_reads.lock_or_fatal()->erase(job.job_id);
  emit_orchestrator_changed(context);
  return claim;
}

void forget_orchestrator_job(const ControllerContext& context, std::string_view job_id,
                          std::optional<OrchestratorJobEntry> replaced) {
  // A job whose run task was filed is that task's to settle.
  if (has_orchestrator_job_task(context.controller, job_id)) return;
  {
    auto table = context.controller.jobs.lock_or_fatal();
    if (replaced) {
      (*table)[std::string(job_id)] = std::move(*replaced);
    } else {
      table->erase(std::string(job_id));
    }
  }
  clear_job_baselines(context.controller, job_id);
  emit_orchestrator_changed(context);
}

void remove_orchestrator_job(const ControllerContext& context, std::string_view job_id) {
  if (auto table = context.controller.jobs.lock(); table.ok()) (**table).erase(std::string(job_id));
  context.controller.baselines.lock_or_fatal()->erase(std::string(job_id));
  context.controller.pulse_reads.lock_or_fatal()->erase(std::string(job_id));
  emit_orchestrator_changed(context);
}

bool finish_orchestrator_job(const ControllerContext& context, std::string_view job_id, const JobFinish& finish) {
  OrchestratorHostController& controller = context.controller;
  enum class Found { kUnknown, kKeptCancelled, kSettled } found = Found::kUnknown;
  {
    auto table = controller.jobs.lock_or_fatal();
    if (OrchestratorJobEntry* job = find_job(*table, job_id)) {
      if (job->status == kJobCancelled && finish.status != kJobCancelled) {
        found = Found::kKeptCancelled;
      } else {
        found = Found::kSettled;
        job->status = finish.status;
        job->summary = finish.summary;
        job->blocker = finish.blocker;
        if (finish.thread_id) job->thread_id = finish.thread_id;
        job->rounds = finish.rounds;
        job->finished_at_ms = now_unix_ms();
        if (finish.status != kJobPaused) {
          job->pause_reason.reset();
          job->has_seal = false;
        }
      }
    }
  }
  if (found != Found::kSettled) {
    remove_pause_gate(controller.gates, job_id);
    if (found == Found::kKeptCancelled) emit_orchestrator_changed(context);
    return false;
  }
  // This snapshot is the one that shows the job in its final state, and the record its threads keep.
  emit_orchestrator_changed(context);
  record_orchestrator_run_in_context(context, job_id);
  {
    auto table = controller.jobs.lock_or_fatal();
    table->erase(std::string(job_id));
    std::erase_if(*table, [](const auto& item) {
      const std::string& status = item.second.status;
      return status != kJobRunning && status != kJobCancelling && status != kJobPaused;
    });
  }
  clear_job_baselines(controller, job_id);
  clear_lite_interject_state(controller, job_id);
  remove_pause_gate(controller.gates, job_id);
  return true;
}

void mark_orchestrator_job_paused(const ControllerContext& context, std::string_view job_id, std::string_view summary,
                               std::string_view pause_reason, const std::optional<std::string>& thread_id,
                               std::uint32_t rounds) {
  bool changed = false;
  {
    auto table = context.controller.jobs.lock_or_fatal();
    OrchestratorJobEntry* job = find_job(*table, job_id);
    if (job != nullptr && job->status != kJobCancelled) {
      job->status = kJobPaused;
      job->summary = std::string(summary);
      job->blocker.reset();
      if (thread_id) job->thread_id = thread_id;
      job->rounds = rounds;
      job->pause_reason = std::string(pause_reason);
      job->has_seal = false;
      job->finished_at_ms.reset();
      changed = true;
    }
  }
  if (!changed) return;
  emit_orchestrator_changed(context);
  record_orchestrator_run_in_context(context, job_id);
}

void mark_orchestrator_job_paused_by_user(const ControllerContext& context, std::string_view job_id) {
  change_job(context, job_id, [](OrchestratorJobEntry& job) {
    job.status = kJobPaused;
    job.summary = "Paused by you.";
    job.pause_reason = "user";
    job.has_seal = true;
  });
  emit_orchestrator_changed(context);
  record_orchestrator_run_in_context(context, job_id);
}

void mark_orchestrator_job_resumed(const ControllerContext& context, std::string_view job_id) {
  change_job(context, job_id, [](OrchestratorJobEntry& job) {
    job.status = kJobRunning;
    job.summary.clear();
    job.pause_reason.reset();
    job.has_seal = false;
  });
  emit_orchestrator_changed(context);
  record_orchestrator_run_in_context(context, job_id);
}

void set_orchestrator_job_threads(const ControllerContext& context, std::string_view job_id, std::string_view thread_a,
                               std::string_view thread_b) {
  attach_orchestrator_coding_threads(context, job_id, thread_a, thread_b);
}

void attach_orchestrator_job_thread(const ControllerContext& context, std::string_view job_id,
                                 std::string_view thread_id) {
  StampTarget target;
  const bool known = change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    job.thread_id = std::string(thread_id);
    target = {job.project_folder, std::string(thread_id), job.thread_id_b.value_or(std::string()), job.window_label};
  });
  if (known) stamp_after_attach(context, job_id, target);
  emit_orchestrator_changed(context);
}

void attach_orchestrator_coding_threads(const ControllerContext& context, std::string_view job_id,
                                     std::string_view thread_a, std::string_view thread_b) {
  StampTarget target;
  const bool known = change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    job.thread_id = std::string(thread_a);
    job.thread_id_b = std::string(thread_b);
    target = {job.project_folder, std::string(thread_a), std::string(thread_b), job.window_label};
  });
  if (known) stamp_after_attach(context, job_id, target);
  emit_orchestrator_changed(context);
}

void bind_orchestrator_job_thread(const ControllerContext& context, std::string_view job_id,
                               std::string_view thread_id) {
  change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    job.thread_id = std::string(thread_id);
    job.thread_id_b.reset();
  });
  emit_orchestrator_changed(context);
}

void set_orchestrator_job_briefing(const ControllerContext& context, std::string_view job_id,
                                std::string_view briefing, const std::optional<std::string>& outcome_intent) {
  change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    job.briefing = trimmed(briefing);
    if (outcome_intent && !is_blank(*outcome_intent)) {
      job.outcome_intent = trimmed(*outcome_intent);
    } else if (!job.briefing.empty()) {
      job.outcome_intent = job.briefing;
    }
  });
  emit_orchestrator_changed(context);
}

void set_orchestrator_job_handback_terms(const ControllerContext& context, std::string_view job_id,
                                      std::string_view outcome_intent, std::string_view trigger,
                                      std::string_view receipt_must_contain, std::string_view receipt_path) {
  change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    if (!is_blank(outcome_intent)) job.outcome_intent = trimmed(outcome_intent);
    job.handback_trigger = trimmed(trigger);
    job.receipt_must_contain = trimmed(receipt_must_contain);
    job.receipt_path = trimmed(receipt_path);
  });
  emit_orchestrator_changed(context);
}

Status set_lite_takeover_briefing(const ControllerContext& context, std::string_view job_id,
                                  std::string_view briefing) {
  const std::string text = trimmed(briefing);
  if (text.empty()) return Err("Briefing cannot be empty.");
  {
    auto table = context.controller.jobs.lock_or_fatal();
    OrchestratorJobEntry* job = find_job(*table, job_id);
    if (job == nullptr) return Err("Roduzazed job is not live.");
    if (trim_white_space(job->kind) != "lite") return Err("Not a Lite takeover.");
    if (job->status != kJobRunning) return Err("Roduzazed is not running.");
    job->briefing = text;
    job->outcome_intent = text;
  }
  emit_orchestrator_changed(context);
  return {};
}

void set_orchestrator_job_live_actor(const ControllerContext& context, std::string_view job_id,
                                  const std::optional<std::string>& label) {
  std::optional<std::string> actor;
  if (label && !is_blank(*label)) actor = trimmed(*label);
  bool changed = false;
  change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    if (job.live_actor == actor) return;
    job.live_actor = actor;
    changed = true;
  });
  if (changed) emit_orchestrator_changed(context);
}

void store_orchestrator_job_disk_pulse(const ControllerContext& context, std::string_view job_id,
                                    const records::stored::DiskPulse& pulse) {
  change_job(context, job_id, [&](OrchestratorJobEntry& job) {
    if (is_live_job_status(job.status)) job.disk_pulse = pulse;
  });
  emit_orchestrator_changed(context);
}

}  // namespace quorvex::orchestrator::table
