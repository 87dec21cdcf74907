#include "orchestrator/host/job_disk_pulse.h"

#include <exception>
#include <optional>
#include <utility>

#include "support/text.h"
#include "workspace/file_map.h"

namespace quorvex::orchestrator::host {
namespace {

bool is_live(const roduzazed::RoduzazedJobEntry& job) {
  return job.status == "running" || job.status == "cancelling";
}

std::optional<std::string> live_job_folder(roduzazed::RoduzazedHostController& controller, const std::string& job_id) {
  auto table = controller.jobs.lock_or_fatal();
  auto found = table->find(job_id);
  if (found == table->end() || !is_live(found->second)) return std::nullopt;
  return found->second.project_folder;
}

}  // namespace

roduzazed::FileBaselines job_baselines_or_scan(roduzazed::RoduzazedHostController& controller,
                                               const std::string& job_id, const std::string& project_folder) {
  {
    auto stored = controller.baselines.lock_or_fatal();
    if (auto found = stored->find(job_id); found != stored->end()) return found->second;
  }
  const workspace::FileMap scanned = workspace::scan_workspace_file_map(project_folder);
  roduzazed::FileBaselines baselines(scanned.begin(), scanned.end());
  roduzazed::store_job_baselines(controller, job_id, baselines);
  return baselines;
}

runtime::Task<void> refresh_job_disk_pulse(const RoduzazedHostServices& services, std::string job_id) {
  job_id = trimmed(job_id);
  if (job_id.empty()) co_return;
  roduzazed::RoduzazedHostController& controller = *services.controller;
  const std::optional<std::string> folder = live_job_folder(controller, job_id);
  if (!folder) co_return;

  auto measure = [&controller, job_id, folder = *folder]() {
    const roduzazed::FileBaselines stored = job_baselines_or_scan(controller, job_id, folder);
    const workspace::FileMap baseline(stored.begin(), stored.end());
    return workspace::measure_disk_pulse(folder, baseline);
  };
  records::stored::DiskPulse pulse;
  try {
    pulse = co_await services.runtime.run_blocking(std::move(measure));
  } catch (const std::exception&) {
    pulse = records::stored::DiskPulse{};  // a scan that failed counts as no activity
  }
  {
    auto table = controller.jobs.lock_or_fatal();
    auto found = table->find(job_id);
    if (found != table->end() && is_live(found->second)) found->second.disk_pulse = pulse;
  }
  roduzazed::emit_roduzazed_changed(
      roduzazed::ControllerContext{controller, services.windows.events, services.stores.get()});
}

}  // namespace quorvex::orchestrator::host
