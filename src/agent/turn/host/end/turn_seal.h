#pragma once
// The three ends of a turn that opened: stopped ("cancelled"), failed and completed
// ("turn_complete"). Each tells the window once ("seal_host_turn"), stores the turn in its thread
// and gives the outcome the starter gets back.

#include "agent/turn/host/end/turn_outcome.h"
#include "agent/turn/host/state/host_turn_state.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

runtime::Task<TurnOutcome> seal_stopped_turn(HostTurnServices& services, HostTurnState& state);
runtime::Task<TurnOutcome> seal_failed_turn(HostTurnServices& services, HostTurnState& state, std::string error);
// After the completion record: the final text, reasoning and usage are in the state.
runtime::Task<TurnOutcome> seal_completed_turn(HostTurnServices& services, HostTurnState& state);

// The stopped outcome of a turn that never opened: no turn id, no CURRENT VERSIONS.
TurnOutcome early_stopped_outcome(const HostTurnState& state);

}  // namespace quorvex::host_turn
