#pragma once
// A live job's disk pulse: how far its project folder has moved from the files it held when the job
// started. Refreshed after every coding turn that completed, then announced to the windows.

#include <string>

#include "orchestrator/host/roduzazed_host_services.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::host {

// The job's baselines; when none are stored, a scan of the folder that becomes them. Blocking.
roduzazed::FileBaselines job_baselines_or_scan(roduzazed::RoduzazedHostController& controller,
                                               const std::string& job_id, const std::string& project_folder);

// For a job that is "running" or "cancelling": measures its folder against its baselines on the
// blocking pool and stores the pulse while the job is still live. Then, whatever became of the job
// meanwhile, announces `vantor://roduzazed-changed`. A blank or unknown job changes nothing.
runtime::Task<void> refresh_job_disk_pulse(const RoduzazedHostServices& services, std::string job_id);

}  // namespace quorvex::orchestrator::host
