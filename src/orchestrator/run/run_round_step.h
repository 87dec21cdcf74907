#pragma once
// How one step of a job run's rounds ends: the next round, the run's release record, or its failure.

#include <string>
#include <variant>

#include "orchestrator/driver/job_release.h"
#include "orchestrator/run/job_run_state.h"
#include "orchestrator/run/wake/wake_turn.h"
#include "orchestrator/records/pending_flight.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::run {

struct NextRound {};
struct RunFailure {
  std::string message;
};
using RoundStep = std::variant<NextRound, JobReleaseRecord, RunFailure>;

inline constexpr const char* kEmptyCodingSendError = "Roduzazed returned a coding send with empty text.";

// A "message" or "parallel_message" decision sent to coding agent A, with the lookahead wake and
// the dispatch-join gate for a job with a user-facing surface.
runtime::Task<RoundStep> dispatch_decision(const JobRunJob& job, JobRunProgress& progress, WakeDecision decision);
// The flight a pause interrupted, sent again (its user turns are already in the session).
runtime::Task<RoundStep> resend_pending_flight(const JobRunJob& job, JobRunProgress& progress, PendingFlight flight);

// "done": the close guard, the one-time verification challenge, then the done record.
RoundStep close_on_done(JobRunProgress& progress, const WakeDecision& decision);
RoundStep close_on_blocked(const JobRunProgress& progress, const WakeDecision& decision);

// The lookahead wake's index: rounds + 10000, at most the largest 32-bit count.
std::uint32_t lookahead_wake_index(std::uint32_t rounds);

}  // namespace quorvex::orchestrator::run
