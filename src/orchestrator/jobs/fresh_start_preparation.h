#pragma once
// The host's mise-en-place preparation of a fresh job: the mise-en-place passes run by the host's
// hook. The hook is made on its first call, when the brief names the job's project folder, and keeps
// the job's preparation record from call to call (the run calls it again after a resumed pause).

#include <memory>
#include <string>

#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/run/fresh_start_hook.h"

namespace quorvex::orchestrator::jobs {

run::FreshStartHook fresh_start_preparation(std::shared_ptr<const host::OrchestratorHostServices> services,
                                            std::string job_id, bool has_openrouter_key);

}  // namespace quorvex::orchestrator::jobs
