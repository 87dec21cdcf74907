#pragma once
// Where every failing step of a Lite job goes: the checkpoint retries a provider failure once at
// once, pauses the job on the second in a row (the table shows it paused with the reason, the
// windows hear `vantor://roduzazed-lite-finished` "paused") and waits at the job's pause gate until
// the resume ("resumed" is announced, the step runs again) or a cancel. An error that is not a
// provider's credit, rate or connection failure ends the job with it; a job already stopped stops.

#include <cstdint>
#include <string>

#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/lite/lite_start_watch.h"
#include "orchestrator/table/pause_gate.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::lite {

enum class CheckpointKind { kRetryNow, kResumed, kStopped, kFailed };

struct CheckpointAnswer {
  CheckpointKind kind = CheckpointKind::kFailed;
  std::string error;  // kFailed: the step's error text, unchanged
};

// The job's side of the checkpoint, borrowed for the wait.
struct LitePauseScope {
  const host::OrchestratorHostServices& services;
  const orchestrator::table::LivePauseGate& live;
  const std::string& job_id;
  const std::string& thread_id;
  const runtime::CancellationToken& cancel;
  runtime::CancellationToken& halt;  // replaced by the gate's fresh token after a resume
  bool& retried_once;                // set by a retry, cleared by a resume
  std::uint32_t rounds = 0;
  LiteStartWatch* start_watch = nullptr;  // told of a pause before the job got under way
};

runtime::Task<CheckpointAnswer> lite_pause_checkpoint(LitePauseScope scope, std::string error);

}  // namespace quorvex::orchestrator::lite
