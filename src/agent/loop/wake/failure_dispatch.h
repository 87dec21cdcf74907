#pragma once
// What a provider request that finally failed means for the turn: a runaway reasoning stream cut
// off (the bail-out), a stop, a house-credits failure the user's own OpenRouter key gets around
// (the same wake is sent again), or the failed end of the turn.

#include <optional>
#include <string>
#include <string_view>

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

// Adds the trace of the current wake's failed request to the turn's record: its request body (model,
// the wire in the provider's form, tools) and the error. A bail-out's trace also carries the reasoning
// and finishReason "reasoning_bailout", in itself and in its response.
void record_failed_wake_trace(HostTurnState& state, std::string_view error,
                              const std::optional<std::string>& bailout_reasoning = std::nullopt);

}  // namespace quorvex::host_turn
