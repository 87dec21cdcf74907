#pragma once
// The run task of a Roduzazed job: spawned by the start and the resume, filed in the controller's
// task table before it can run (so a task that settles its job at once never leaves its handle
// behind), and raced against that handle's abort token.

#include <memory>
#include <string>

#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/jobs/run_driver.h"
#include "support/result.h"

namespace quorvex::orchestrator::jobs {

// A fresh job's task: the brief's files and skills read first (a failure settles the job as failed
// and reports it), then the driver.
runtime::Task<void> orchestrator_start_task(JobDriverInputs inputs);

// Files the task's handle under the job id and spawns `task` in the services' task group. An
// application that no longer takes tasks is an error, with the handle taken back.
Status spawn_orchestrator_job_task(const std::shared_ptr<const host::OrchestratorHostServices>& services,
                                const std::string& job_id, std::function<runtime::Task<void>()> task);

}  // namespace quorvex::orchestrator::jobs
