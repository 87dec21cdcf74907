#pragma once
// What a provider request that finally failed means for the turn: a runaway reasoning stream cut
// off (the bail-out), a stop, a house-credits failure the user's own OpenRouter key gets around
// (the same wake is sent again), or the failed end of the turn.

#include <string>

#include "agent/loop/state/host_turn_state.h"
#include "agent/loop/wake/provider_request.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

enum class FailureAction {
  BailOut,  // the reasoning bail-out handles it
  Stopped,  // the turn ends as cancelled
  Resend,   // the same wake again, with the user's own key
  Failed,   // the turn ends as failed with the error (its snapshot recorded)
};

FailureAction dispatch_provider_failure(HostTurnState& state, const RequestOutcome& outcome);

// The request body of the current wake for a trace: model, the wire in the provider's form, tools.
Json request_trace_body(const HostTurnState& state);

}  // namespace quorvex::host_turn
