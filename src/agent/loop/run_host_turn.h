#pragma once
// One host turn from the user's message to its sealed outcome: the opening, then wakes (a request,
// its reply taken in, a tool round or a rewake) until a reply closes the turn, a round seals it, the
// user stops it or a request fails for good. Every turn that opened ends through one seal.

#include "agent/loop/end/turn_outcome.h"
#include "agent/loop/state/host_turn_state.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

runtime::Task<TurnOutcome> run_host_turn(HostTurnServices& services, HostTurnArgs args);

}  // namespace quorvex::host_turn
