#pragma once
// The file baselines of a Roduzazed job and its disk pulse: the folder's text files are taken when
// the job starts or resumes, and each refresh compares the folder with them and stores the counts
// in the job's record (while it is live), then announces the table. Folder scans run on the
// runtime's blocking pool; no controller lock is held across one.

#include <string>

#include "orchestrator/table/orchestrator_host_controller.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::table {

// The job's stored baselines; without any, the folder is scanned now (on the calling thread) and the
// scan stored, the first map stored winning.
FileBaselines orchestrator_job_baselines(OrchestratorHostController& controller, std::string_view job_id,
                                      std::string_view project_folder);

// Scans the folder and stores it as the job's baselines (replacing earlier ones); nothing for a blank
// id or folder. Completes when stored.
runtime::Task<void> capture_job_baselines(runtime::Runtime& runtime, OrchestratorHostController& controller,
                                          std::string job_id, std::string project_folder);

// For a live job: the pulse of its folder against its baselines (taken now when it has none, so the
// first pulse is zero; a failed scan gives zero), stored while the job is still live, then
// `vantor://roduzazed-changed`. A blank, unknown or not live job: nothing at all.
runtime::Task<void> refresh_job_disk_pulse(runtime::Runtime& runtime, ControllerContext context, std::string job_id);

}  // namespace quorvex::orchestrator::table
