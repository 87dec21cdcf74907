#pragma once
// The pause gate of a live Roduzazed job: where pause, resume, cancel and shutdown reach the job's
// run task. The gate holds the job's run state and four cancellation tokens under one lock ("pause
// gate lock"); beside it a notifier wakes the tasks waiting at the gate. Operations by job id go
// through the host controller's table of live gates, whose lock is always taken before a gate's.
//
// A poisoned gate lock is fatal; a poisoned table lock makes every operation by job id behave as
// if the job had no gate.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::orchestrator::table {

// The run state byte of a gate.
inline constexpr std::uint8_t kGateRunning = 0;
inline constexpr std::uint8_t kGateCancelled = 1;
inline constexpr std::uint8_t kGatePauseRequested = 2;
inline constexpr std::uint8_t kGatePaused = 3;
// pause_gate_state_for_job of a job with no gate.
inline constexpr std::uint8_t kNoGateState = 255;

struct PauseGateTokens {
  runtime::CancellationToken cancel;  // never renewed
  runtime::CancellationToken pause;   // renewed by a resume
  runtime::CancellationToken abort;   // never renewed
  runtime::CancellationToken halt;    // cancelled by every stop; renewed by a resume
};

struct PauseGateFields {
  PauseGateTokens tokens;
  std::uint8_t state = kGateRunning;
};

class PauseGate {
 public:
  explicit PauseGate(PauseGateTokens tokens) : fields_("pause gate lock", PauseGateFields{std::move(tokens)}) {}
  // The fields under the gate's lock; a poisoned lock is fatal.
  NamedMutex<PauseGateFields>::Guard lock() { return fields_.lock_or_fatal(); }

 private:
  NamedMutex<PauseGateFields> fields_;
};

// A one-to-many wake-up: wake() wakes every listener that listened before it, none that listens
// after it. A listener's ticket is a token cancelled by the next wake().
class PauseGateNotifier {
 public:
  runtime::CancellationToken listen();
  void wake();

 private:
  std::mutex mutex_;
  runtime::CancellationToken next_wake_;
};

struct LivePauseGate {
  std::shared_ptr<PauseGate> gate;
  std::shared_ptr<PauseGateNotifier> notifier;
};

LivePauseGate new_pause_gate(PauseGateTokens tokens);

// Job-side operations on one gate; none takes the table's lock.
std::uint8_t pause_gate_state(PauseGate& gate);
// To "paused" unless cancelled; wakes nobody.
void park_pause_gate(PauseGate& gate);
runtime::CancellationToken clone_cancel_token(PauseGate& gate);
runtime::CancellationToken clone_pause_token(PauseGate& gate);
runtime::CancellationToken clone_abort_token(PauseGate& gate);
runtime::CancellationToken clone_halt_token(PauseGate& gate);
bool is_abort_requested(PauseGate& gate);

// The ticket to await while the job must go on waiting at its parked gate, taken under the gate's
// lock so a wake-up that lands before the await still counts; none once the gate is no longer parked
// (running again, asked to pause again after a resume, cancelled) or the job's cancel or abort token is.
std::optional<runtime::CancellationToken> pause_gate_wait_ticket(const LivePauseGate& live);
// Waits at the parked gate until a resume, a cancel or an abort; the outcome is read from the tokens.
runtime::Task<void> wait_at_pause_gate(LivePauseGate live);

// The host controller's table of live gates by job id.
using LivePauseGateMap = std::unordered_map<std::string, LivePauseGate>;
using LivePauseGates = NamedMutex<LivePauseGateMap>;

struct LiveJobRegistration {
  PauseGateTokens tokens;  // the job's own; the gate holds copies
  LivePauseGate live;
};

// Files a fresh gate under the job id; an id already live, or a poisoned table lock, is an error.
Result<LiveJobRegistration> register_live_orchestrator_job(LivePauseGates& gates, std::string_view job_id);

std::optional<LivePauseGate> find_pause_gate(LivePauseGates& gates, std::string_view job_id);
std::uint8_t pause_gate_state_for_job(LivePauseGates& gates, std::string_view job_id);

// 0 pause requested now, 1 already requested, 2 already paused, 3 cancelled, 4 no gate.
std::uint8_t pause_job_gate(LivePauseGates& gates, std::string_view job_id);
// 0 cancelled now, 1 already cancelled, 2 no gate.
std::uint8_t cancel_job_gate(LivePauseGates& gates, std::string_view job_id);
// 0 resumed, 1 not paused, 2 no gate, 3 cancelled.
std::uint8_t resume_job_gate(LivePauseGates& gates, std::string_view job_id);
// Aborts every gate that is not cancelled; gives their job ids in table order.
std::vector<std::string> abort_all_pause_gates(LivePauseGates& gates);
void remove_pause_gate(LivePauseGates& gates, std::string_view job_id);

}  // namespace quorvex::orchestrator::table
