#pragma once
// One message of the job to the coding agent, run as an ordinary host chat turn on one of the job's
// coding threads and awaited to its end. The turn talks to the window that owns the job (none: it
// runs without a window), carries the chat's CURRENT VERSIONS deposit in and keeps the one it leaves,
// and runs under the orchestrator's turn policy for its slot: its edits and questions go to the job,
// not to the window. A turn that completed refreshes the job's disk pulse.

#include <optional>
#include <string>

#include "agent/loop/end/turn_outcome.h"
#include "orchestrator/driver/coding_turn_outcome.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "records/host_turn_records.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::host {

inline constexpr const char* kCodingThreadRequired = "thread_id is required for host chat turn.";
inline constexpr const char* kCodingTextRequired = "host chat turn text is required.";

struct CodingThreadTurn {
  std::string job_id;
  std::string thread_id;
  std::string message;
  std::string lane;  // "a" or "b"
  std::optional<records::HostTurnLlmOverlay> settings;
  std::optional<records::CurrentVersionsDeposit> deposit;  // replaces the chat's kept deposit for this turn
  std::optional<runtime::CancellationToken> cancel;
};

// The turn's outcome as the job reads it: its status, ids, reply, receipt with its usage (a receipt
// that cannot be read reads as an empty one) and CURRENT VERSIONS.
CodingTurnOutcome coding_turn_outcome(const host_turn::TurnOutcome& outcome);

// The outcome of a turn that ran, whatever its status; kCodingThreadRequired or kCodingTextRequired
// (checked in this order, trimmed), or the error that kept the turn from starting.
runtime::Task<Result<CodingTurnOutcome>> run_coding_thread_turn(const OrchestratorHostServices& services,
                                                                CodingThreadTurn turn);

}  // namespace quorvex::orchestrator::host
