#pragma once
// A chat turn that a peer asks the running app to take: placed in the window that owns the thread
// (else the job), run with the same turn task a window's turn uses and awaited to its end. A turn
// that completed for a job refreshes the job's disk pulse, so the windows see what it changed.
//
// A peer's turn is the user's unless the peer asked for the Roduzazed's mode by name: then the
// Roduzazed drives it on slot "a" and its edits need no approval. Any other mode, and none, is the
// user's turn, whose edits and questions ask the window.

#include <optional>
#include <string>
#include <string_view>

#include "agent/loop/end/turn_outcome.h"
#include "orchestrator/host/host_backend.h"
#include "records/host_turn_records.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::host {

struct BackendHostTurnRequest {
  std::string job_id;  // may be empty
  std::string thread_id;
  std::string message;
  std::string polish_directives;
  std::optional<std::string> workspace_root;  // binds a chat that has no folder yet
  std::optional<records::HostTurnLlmOverlay> settings;
  bool orchestrator_driven = false;
  // The token the turn's own descends from. None for the user's turn: it is stopped in the window (and
  // by the app's quitting) like the window's own turns, and kept as it goes; never by its caller going away.
  std::optional<runtime::CancellationToken> stop;
};

// True only for the mode "roduzazed" (trimmed, any case).
bool is_orchestrator_driven_mode(const std::optional<std::string>& mode);

// The turn's outcome whatever its status, or the error that kept it from running:
// kCodingThreadRequired, kCodingTextRequired (coding_thread_turn.h) or the turn task's own.
runtime::Task<Result<host_turn::TurnOutcome>> dispatch_backend_host_turn(HostBackend backend,
                                                                         BackendHostTurnRequest request);

}  // namespace quorvex::orchestrator::host
