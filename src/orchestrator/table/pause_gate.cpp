#include "orchestrator/table/pause_gate.h"

#include <utility>

namespace quorvex::orchestrator::table {
namespace {

using runtime::CancellationToken;

// The live gate of a job under the table's lock, or null.
const LivePauseGate* find_live(LivePauseGateMap& table, std::string_view job_id) {
  const auto found = table.find(std::string(job_id));
  return found == table.end() ? nullptr : &found->second;
}

// Only a parked gate holds its job. A resume followed at once by a new pause request (before the
// woken job looked at its gate) also ends the wait: the job goes back to its checkpoint and parks
// there again, writing what the new pause needs, instead of waiting on a pause nobody parked for.
bool wait_is_over(const PauseGateFields& fields) {
  return fields.state != kGatePaused || fields.tokens.cancel.is_cancelled() || fields.tokens.abort.is_cancelled();
}

}  // namespace

CancellationToken PauseGateNotifier::listen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_wake_;
}

void PauseGateNotifier::wake() {
  CancellationToken woken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken = std::exchange(next_wake_, CancellationToken());
  }
  woken.cancel();
}

LivePauseGate new_pause_gate(PauseGateTokens tokens) {
  return {std::make_shared<PauseGate>(std::move(tokens)), std::make_shared<PauseGateNotifier>()};
}

std::uint8_t pause_gate_state(PauseGate& gate) { return gate.lock()->state; }

void park_pause_gate(PauseGate& gate) {
  auto fields = gate.lock();
  if (fields->state != kGateCancelled) fields->state = kGatePaused;
}

CancellationToken clone_cancel_token(PauseGate& gate) { return gate.lock()->tokens.cancel; }
CancellationToken clone_pause_token(PauseGate& gate) { return gate.lock()->tokens.pause; }
CancellationToken clone_abort_token(PauseGate& gate) { return gate.lock()->tokens.abort; }
CancellationToken clone_halt_token(PauseGate& gate) { return gate.lock()->tokens.halt; }
bool is_abort_requested(PauseGate& gate) { return gate.lock()->tokens.abort.is_cancelled(); }

std::optional<CancellationToken> pause_gate_wait_ticket(const LivePauseGate& live) {
  auto fields = live.gate->lock();
  if (wait_is_over(*fields)) return std::nullopt;
  // Listening before the lock is released: a wake-up sent after this check is not missed.
  return live.notifier->listen();
}

runtime::Task<void> wait_at_pause_gate(LivePauseGate live) {
  while (std::optional<CancellationToken> ticket = pause_gate_wait_ticket(live)) {
    co_await ticket->cancelled();
  }
}

Result<LiveJobRegistration> register_live_orchestrator_job(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return Err("Roduzazed live-job registry lock failed.");
  if (find_live(**table, job_id) != nullptr) return Err("Roduzazed job already live: " + std::string(job_id));
  PauseGateTokens tokens;
  LivePauseGate live = new_pause_gate(tokens);
  (**table).emplace(std::string(job_id), live);
  return LiveJobRegistration{std::move(tokens), std::move(live)};
}

std::optional<LivePauseGate> find_pause_gate(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return std::nullopt;
  const LivePauseGate* live = find_live(**table, job_id);
  if (live == nullptr) return std::nullopt;
  return *live;
}

std::uint8_t pause_gate_state_for_job(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return kNoGateState;
  const LivePauseGate* live = find_live(**table, job_id);
  return live == nullptr ? kNoGateState : pause_gate_state(*live->gate);
}

std::uint8_t pause_job_gate(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return 4;
  const LivePauseGate* live = find_live(**table, job_id);
  if (live == nullptr) return 4;
  auto fields = live->gate->lock();
  switch (fields->state) {
    case kGateCancelled:
      return 3;
    case kGatePaused:
      return 2;
    case kGatePauseRequested:
      fields->tokens.pause.cancel();
      fields->tokens.halt.cancel();
      return 1;
    default:
      fields->state = kGatePauseRequested;
      fields->tokens.pause.cancel();
      fields->tokens.halt.cancel();
      return 0;
  }
}

std::uint8_t cancel_job_gate(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return 2;
  const LivePauseGate* live = find_live(**table, job_id);
  if (live == nullptr) return 2;
  {
    auto fields = live->gate->lock();
    if (fields->state == kGateCancelled) return 1;
    fields->state = kGateCancelled;
    fields->tokens.cancel.cancel();
    fields->tokens.halt.cancel();
  }
  live->notifier->wake();
  return 0;
}

std::uint8_t resume_job_gate(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return 2;
  const LivePauseGate* live = find_live(**table, job_id);
  if (live == nullptr) return 2;
  {
    auto fields = live->gate->lock();
    if (fields->state == kGateCancelled) return 3;
    if (fields->state == kGateRunning) return 1;
    fields->state = kGateRunning;
    fields->tokens.pause = CancellationToken();
    fields->tokens.halt = CancellationToken();
  }
  live->notifier->wake();
  return 0;
}

std::vector<std::string> abort_all_pause_gates(LivePauseGates& gates) {
  std::vector<std::string> aborted;
  auto table = gates.lock();
  if (!table.ok()) return aborted;
  for (const auto& [job_id, live] : **table) {
    {
      auto fields = live.gate->lock();
      if (fields->state == kGateCancelled) continue;
      if (fields->state == kGateRunning) fields->state = kGatePauseRequested;
      fields->tokens.abort.cancel();
      fields->tokens.halt.cancel();
    }
    live.notifier->wake();
    aborted.push_back(job_id);
  }
  return aborted;
}

void remove_pause_gate(LivePauseGates& gates, std::string_view job_id) {
  auto table = gates.lock();
  if (!table.ok()) return;
  (**table).erase(std::string(job_id));
}

}  // namespace quorvex::orchestrator::table
