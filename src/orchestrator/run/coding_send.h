#pragma once
// The coding send: the instructions of one wake decision handed to the coding agent of a slot as a
// host chat turn through the host door, its reply recorded in the job's session and wake list, and
// how the run goes on (carry on, park with what is still to be sent, stop with a release record, or
// fail).
//
// A reply that came back in full is always recorded, also when a stop arrived while it ran, and is
// never sent again after a resume. A parallel send goes once to each coding thread: of hand-offs
// whose slots name the same thread only the first in slot order is sent.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orchestrator/driver/job_release.h"
#include "orchestrator/records/pending_flight.h"
#include "orchestrator/run/job_run_state.h"
#include "runtime/runtime.h"

namespace quorvex::orchestrator::run {

inline constexpr const char* kCodingWakeActor = "coding";

struct CodingContinue {};
// A pause alone was requested; what must be sent again on resume (none when every reply landed).
struct CodingPaused {
  std::optional<PendingFlight> flight;
};
struct CodingStopped {
  JobReleaseRecord record;
};
struct CodingFailed {
  std::string message;
};
using CodingSendResult = std::variant<CodingContinue, CodingPaused, CodingStopped, CodingFailed>;

// What a send works with: the job, and the run's progress (its session is changed; its prep
// receipt, round count and pending flight are read for a pause seal).
struct CodingSendCall {
  const JobRunJob& job;
  JobRunProgress& progress;
  bool record_user_turn = true;
};

runtime::Task<CodingSendResult> orchestrator_coding_send(CodingSendCall call, std::string message, std::string slot);
runtime::Task<CodingSendResult> orchestrator_parallel_coding_send(CodingSendCall call,
                                                               std::vector<PendingHandoff> handoffs);

// The hand-offs a parallel send makes: ordered by slot, one per slot (the last given), then one per
// coding thread (the first in slot order); hand-offs without a thread stay as they are.
std::vector<PendingHandoff> parallel_send_plan(const OrchestratorSession& session, std::vector<PendingHandoff> handoffs);

}  // namespace quorvex::orchestrator::run
