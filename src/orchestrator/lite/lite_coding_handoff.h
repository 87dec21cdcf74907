#pragma once
// One instruction of a Lite job handed to the chat's coding agent: run as an ordinary host chat turn
// of the chat (its user message marked as sent through the Roduzazed), awaited in place inside the
// job's task under the job's renewed halt token, in the window of the chat (else of the job). The
// side-call usage gathered since the last hand-off travels with the turn; the turn is filed as a
// "coding" wake of its own usage and counts one round whatever its status.

#include <cstdint>
#include <string>

#include "orchestrator/lite/lite_job.h"
#include "orchestrator/lite/lite_standing.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::lite {

inline constexpr const char* kCodingTurnFailed = "Coding turn failed.";

enum class HandoffKind {
  kCompleted,  // the turn completed; its reply is the standing's last coding reply
  kFailed,     // the turn ran and failed: `error`
  kCancelled,  // the turn ran and was stopped
  kNotRun,     // the turn could not start: `error`
  kStopped,    // the job was stopped before the turn; its task handle is aborted
};

struct HandoffOutcome {
  HandoffKind kind = HandoffKind::kNotRun;
  std::string error;
};

// The loop's state the hand-off reads and writes.
struct LiteLoopState {
  const LiteJob& job;
  LiteStanding& standing;
  runtime::CancellationToken& halt;
  bool& retried_once;
  std::uint32_t& rounds;
};

// The policy of a Lite coding turn: the Roduzazed sent it, the chat's own history drives it as a
// user's turn, and it asks the job, not the window.
records::TurnPolicy lite_coding_turn_policy();

runtime::Task<HandoffOutcome> run_lite_coding_handoff(LiteLoopState state, std::string instruction);

}  // namespace quorvex::orchestrator::lite
