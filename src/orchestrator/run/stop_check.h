#pragma once
// Where a run turns its job's pause gate into what it does next: parking a paused job until it is
// resumed, cancelled or disconnected, and the check after a preparatory step failed (was the
// failure a stop of the job, and how does the run end, or go on after a resume).

#include <optional>
#include <string>
#include <variant>

#include "orchestrator/driver/job_release.h"
#include "orchestrator/run/job_run_state.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

// How a parked run was let go.
enum class ParkRelease { kResumed, kCancelled, kDisconnect };

// Writes the pause seal (reason "user") when a coding thread is seated, parks the gate and waits
// there. A seal that cannot be written is reported as a failed wake record of the Roduzazed's own
// (the window shows it) and the run parks all the same: its live state stays resumable in place.
runtime::Task<ParkRelease> park_until_resumed(const JobRunJob& job, const JobRunProgress& progress);

inline constexpr const char* kPauseSealActor = "roduzazed";

struct StopNotStopped {};
struct StopResumed {};
struct StopFailed {
  std::string message;
};
using StopCheckOutcome = std::variant<StopNotStopped, StopResumed, StopFailed, JobReleaseRecord>;

// After a step that failed with `failure` (or before the fresh attach with "cancelled").
runtime::Task<StopCheckOutcome> check_run_stop(const JobRunJob& job, const JobRunProgress& progress,
                                               std::string failure);

// The paused record of the reason at the given round count with its seal written (the pending
// flight sealed with it), or the seal writer's failure.
Result<JobReleaseRecord> paused_record(const JobRunJob& job, const JobRunProgress& progress, std::uint32_t rounds,
                                       PauseReason reason, std::optional<std::string> detail = std::nullopt);

}  // namespace quorvex::orchestrator::run
