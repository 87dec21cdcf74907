#pragma once
// Stopping Roduzazed jobs from the window: pausing one at its pause gate, cancelling named jobs, one
// running job or every running full job. A cancel stops the jobs' gates and their live host turns
// in the windows before it settles any of them; each is then settled "cancelled" with the summary
// "Task Ready to Begin", its run task aborted, its window unbound, its pause seal deleted and its
// end announced (`vantor://roduzazed-finished`; for a Lite job `vantor://roduzazed-lite-finished`
// instead).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/host_turn_events.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "ports/app_paths.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::host {

inline constexpr const char* kCancelledJobSummary = "Task Ready to Begin";
inline constexpr const char* kPausedByYouSummary = "Paused by you.";

struct JobsControl {
  orchestrator::table::ControllerContext context;
  tools::HostTurnWindows windows;  // the host-turn kill and the jobs' window bindings
  const ports::AppPaths& paths;   // where the jobs' pause seals lie
  runtime::Runtime& runtime;
  // Told of each cancelled job that a peer runs ("tolvaris_peer"): job id and thread; none: nobody.
  std::function<void(const std::string& job_id, const std::optional<std::string>& thread_id)> peer_cancelled;
  // How long a pause may take to reach the gate before the job is cancelled instead.
  std::chrono::milliseconds pause_deadline{45000};
};

// Cancels the named jobs in order (an id named twice is processed twice; an id not in the table is
// still announced, with nothing known of it). The number of ids processed.
runtime::Task<std::uint32_t> cancel_orchestrator_jobs(const JobsControl& control, std::vector<std::string> job_ids);

// `vantor_roduzazed_cancel_job`: 1 when the job was running and is cancelled, 0 when it was not
// running; "jobId is required." for a blank id.
runtime::Task<Result<std::uint32_t>> cancel_orchestrator_job(const JobsControl& control, std::string job_id);

// `vantor_roduzazed_cancel`: cancels every running job that is not Lite; their number.
runtime::Task<Result<std::uint32_t>> cancel_running_orchestrator_jobs(const JobsControl& control);

// `vantor_roduzazed_pause_job`: asks the job's gate to pause, kills its host turns in the windows,
// and waits (50 ms at a time) for the gate to report paused; then marks it "Paused by you." with a
// seal and announces `vantor://roduzazed-changed` and `vantor://roduzazed-paused`. 1 when it
// paused; 0 for a job that is unknown, Lite, not running or paused, or without a gate. Errors:
// "jobId is required.", "Roduzazed job is already stopping." (gate cancelled), "Roduzazed job exited
// while pausing." (the gate went), "Pause timed out; job was stopped instead." (cancelled after the
// deadline).
runtime::Task<Result<std::uint32_t>> pause_orchestrator_job(const JobsControl& control, std::string job_id);

}  // namespace quorvex::orchestrator::host
