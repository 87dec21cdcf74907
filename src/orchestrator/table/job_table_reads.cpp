// Reads of the job table (none announces anything), the snapshot broadcast, and the wake lists.

#include <algorithm>
#include <utility>

#include "orchestrator/table/job_snapshot.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {
namespace {

using JobTable = std::map<std::string, OrchestratorJobEntry>;

const OrchestratorJobEntry* find_filed_job(const JobTable& table, std::string_view job_id) {
  auto found = table.find(std::string(job_id));
  return found == table.end() ? nullptr : &found->second;
}

std::optional<std::string> trimmed_thread(const std::optional<std::string>& thread) {
  if (!thread || is_blank(*thread)) return std::nullopt;
  return trimmed(*thread);
}

// Reads a known job under the lock; a poisoned lock reads as an unknown job.
template <class Value, class Read>
Value read_lenient(OrchestratorHostController& controller, std::string_view job_id, Value unknown, Read read) {
  auto table = controller.jobs.lock();
  if (!table.ok()) return unknown;
  const OrchestratorJobEntry* job = find_filed_job(**table, job_id);
  return job == nullptr ? unknown : read(*job);
}

}  // namespace

std::optional<OrchestratorJobEntry> orchestrator_job_record(OrchestratorHostController& controller, std::string_view job_id) {
  auto table = controller.jobs.lock_or_fatal();
  const OrchestratorJobEntry* job = find_filed_job(*table, job_id);
  if (job == nullptr) return std::nullopt;
  return *job;
}

std::optional<std::string> orchestrator_job_thread_id(OrchestratorHostController& controller, std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return std::nullopt;
  return read_lenient(controller, id, std::optional<std::string>(),
                      [](const OrchestratorJobEntry& job) { return trimmed_thread(job.thread_id); });
}

std::optional<std::string> orchestrator_job_thread_id_b(OrchestratorHostController& controller, std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return std::nullopt;
  return read_lenient(controller, id, std::optional<std::string>(),
                      [](const OrchestratorJobEntry& job) { return trimmed_thread(job.thread_id_b); });
}

std::optional<std::string> orchestrator_job_window_label(OrchestratorHostController& controller,
                                                      std::string_view job_id) {
  auto table = controller.jobs.lock_or_fatal();
  const OrchestratorJobEntry* job = find_filed_job(*table, job_id);
  return job == nullptr ? std::nullopt : job->window_label;
}

std::pair<std::string, std::string> orchestrator_job_intent_and_folder(OrchestratorHostController& controller,
                                                                    std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return {};
  auto table = controller.jobs.lock_or_fatal();
  const OrchestratorJobEntry* job = find_filed_job(*table, id);
  if (job == nullptr) return {};
  return {job->outcome_intent, job->project_folder};
}

std::string orchestrator_job_briefing(OrchestratorHostController& controller, std::string_view job_id) {
  return read_lenient(controller, job_id, std::string(), [](const OrchestratorJobEntry& job) { return job.briefing; });
}

std::optional<records::stored::DiskPulse> orchestrator_job_disk_pulse(OrchestratorHostController& controller,
                                                                   std::string_view job_id) {
  auto table = controller.jobs.lock_or_fatal();
  const OrchestratorJobEntry* job = find_filed_job(*table, job_id);
  if (job == nullptr) return std::nullopt;
  return job->disk_pulse.value_or(records::stored::DiskPulse{});
}

records::stored::DiskPulse orchestrator_job_report_block(OrchestratorHostController& controller,
                                                      std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return {};
  return read_lenient(controller, id, records::stored::DiskPulse{}, [](const OrchestratorJobEntry& job) {
    return job.disk_pulse.value_or(records::stored::DiskPulse{});
  });
}

std::set<std::string> live_orchestrator_job_ids(OrchestratorHostController& controller) {
  std::set<std::string> live;
  auto table = controller.jobs.lock_or_fatal();
  for (const auto& [id, job] : *table) {
    if (is_live_job_status(job.status)) live.insert(id);
  }
  return live;
}

std::optional<std::string> find_live_job_for_thread(OrchestratorHostController& controller,
                                                    std::string_view thread_id) {
  const std::string thread = trimmed(thread_id);
  if (thread.empty()) return std::nullopt;
  auto table = controller.jobs.lock();
  if (!table.ok()) return std::nullopt;
  for (const auto& [id, job] : **table) {
    if (!is_live_job_status(job.status) && job.status != kJobPaused) continue;
    if (trimmed_thread(job.thread_id) == thread || trimmed_thread(job.thread_id_b) == thread) return id;
  }
  return std::nullopt;
}

Json snapshot_orchestrator_jobs(OrchestratorHostController& controller) {
  return orchestrator_snapshot_json(take_orchestrator_snapshot(controller));
}

void emit_orchestrator_changed(const ControllerContext& context) {
  (void)context.events.emit(kOrchestratorChangedEvent, snapshot_orchestrator_jobs(context.controller));
}

void record_orchestrator_wake(const ControllerContext& context, WakeRecord record) {
  if (!record.coding_thread_id || is_blank(*record.coding_thread_id)) {
    auto table = context.controller.jobs.lock_or_fatal();
    const OrchestratorJobEntry* job = find_filed_job(*table, record.job_id);
    if (job != nullptr && job->thread_id && !is_blank(*job->thread_id)) record.coding_thread_id = job->thread_id;
  }
  Json payload;
  {
    auto wakes = context.controller.wakes.lock_or_fatal();
    std::vector<WakeRecord>& list = (*wakes)[record.job_id];
    auto same = std::find_if(list.begin(), list.end(),
                             [&record](const WakeRecord& wake) { return wake.wake_id == record.wake_id; });
    payload = wake_record_json(record);
    if (same != list.end()) {
      *same = std::move(record);
    } else {
      list.push_back(std::move(record));
    }
  }
  (void)context.events.emit(kOrchestratorWakeEvent, payload);
}

std::vector<WakeRecord> orchestrator_job_wakes(OrchestratorHostController& controller, std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return {};
  auto wakes = controller.wakes.lock_or_fatal();
  auto found = wakes->find(id);
  if (found == wakes->end()) return {};
  return found->second;
}

}  // namespace quorvex::orchestrator::table
