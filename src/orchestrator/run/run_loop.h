#pragma once
// The main loop of one Roduzazed job run: the coding backend attached (a fresh job then prepared by
// the host's mise-en-place hook and the orchestrator's preparation, a resumed one restored from its
// pause seal), then rounds, each re-sending a pending coding message or asking a wake turn for one
// decision and carrying it out, until the job is done, blocked, cancelled or paused, or the run
// fails with a text.
//
//   Result<JobReleaseRecord> outcome = co_await orchestrator_run_loop(std::move(inputs));

#include <optional>

#include "orchestrator/driver/job_release.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "orchestrator/run/fresh_start_hook.h"
#include "orchestrator/run/job_run_state.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

struct RunLoopInputs {
  JobRunJob job;                        // its provider settings are filled by the loop
  std::optional<FreshStartHook> hook;   // a fresh start only
  std::optional<OrchestratorSeal> resume;  // the pause seal a resumed run continues from
};

runtime::Task<Result<JobReleaseRecord>> orchestrator_run_loop(RunLoopInputs inputs);

}  // namespace quorvex::orchestrator::run
