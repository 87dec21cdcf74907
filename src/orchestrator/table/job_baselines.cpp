#include "orchestrator/table/job_baselines.h"

#include <memory>
#include <utility>

#include "support/text.h"
#include "workspace/file_map.h"

namespace quorvex::orchestrator::table {

void store_job_baselines(OrchestratorHostController& controller, std::string_view job_id, FileBaselines baselines) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return;
  controller.baselines.lock_or_fatal()->try_emplace(id, std::move(baselines));
}

void clear_job_baselines(OrchestratorHostController& controller, std::string_view job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return;
  controller.baselines.lock_or_fatal()->erase(id);
  controller.pulse_reads.lock_or_fatal()->erase(id);
}

std::optional<FileBaselines> stored_job_baselines(OrchestratorHostController& controller, std::string_view job_id) {
  auto baselines = controller.baselines.lock_or_fatal();
  auto found = baselines->find(trimmed(job_id));
  if (found == baselines->end()) return std::nullopt;
  return found->second;
}

FileBaselines orchestrator_job_baselines(OrchestratorHostController& controller, std::string_view job_id,
                                      std::string_view project_folder) {
  if (std::optional<FileBaselines> stored = stored_job_baselines(controller, job_id)) return std::move(*stored);
  FileBaselines scan = workspace::scan_workspace_file_map(project_folder);
  store_job_baselines(controller, job_id, scan);
  return scan;
}

runtime::Task<void> capture_job_baselines(runtime::Runtime& runtime, OrchestratorHostController& controller,
                                          std::string job_id, std::string project_folder) {
  const std::string id = trimmed(job_id);
  const std::string folder = trimmed(project_folder);
  if (id.empty() || folder.empty()) co_return;
  auto capture = [&controller, id, folder] {
    FileBaselines scan = workspace::scan_workspace_file_map(folder);
    controller.baselines.lock_or_fatal()->insert_or_assign(id, std::move(scan));
  };
  try {
    co_await runtime.run_blocking(std::move(capture));
  } catch (const std::exception&) {
    // The job goes without baselines; its first refresh takes them.
  }
}

runtime::Task<void> refresh_job_disk_pulse(runtime::Runtime& runtime, ControllerContext context, std::string job_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) co_return;
  std::string folder;
  {
    auto table = context.controller.jobs.lock_or_fatal();
    auto found = table->find(id);
    if (found == table->end() || !is_live_job_status(found->second.status)) co_return;
    folder = found->second.project_folder;
  }
  OrchestratorHostController& controller = context.controller;
  auto measure = [&controller, id, folder] {
    FileBaselines baselines = orchestrator_job_baselines(controller, id, folder);
    // The last pulse's reads, taken out for this one (a pulse beside it reads the folder whole).
    std::unique_ptr<workspace::FileTextKeep> reads;
    {
      auto kept = controller.pulse_reads.lock_or_fatal();
      if (auto found = kept->find(id); found != kept->end()) {
        reads = std::move(found->second);
        kept->erase(found);
      }
    }
    if (!reads) reads = std::make_unique<workspace::FileTextKeep>();
    records::stored::DiskPulse pulse = workspace::measure_disk_pulse(folder, baselines, reads.get());
    controller.pulse_reads.lock_or_fatal()->insert_or_assign(id, std::move(reads));
    return pulse;
  };
  records::stored::DiskPulse pulse;
  try {
    pulse = co_await runtime.run_blocking(std::move(measure));
  } catch (const std::exception&) {
    pulse = {};
  }
  store_orchestrator_job_disk_pulse(context, id, pulse);
}

}  // namespace quorvex::orchestrator::table
