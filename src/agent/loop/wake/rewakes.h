#pragma once
// Waking the model again after a reply that gave nothing to run: an empty expansion (tool calls,
// none executable) or an empty completion (no text, no call). Each is recorded as a wake; in a
// window turn they are bounded (kMaxEmptyRewakes), since each is a paid request.

#include "agent/loop/state/host_turn_state.h"
#include "agent/loop/wake/reply_intake.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

inline constexpr const char* kEmptyCompletionReason =
    "Provider returned no tools and no speech. Architecture rewakes. This is not a shutoff.";

// False when the window turn has used up its rewakes: the turn is to end with kRewakeCapError.
bool may_rewake(HostTurnState& state);

// After an empty expansion; leaves the turn at the next request point.
runtime::Task<void> rewake_after_empty_expansion(HostTurnServices& services, HostTurnState& state,
                                                 ProviderReply& reply, const Intake& intake);

// After an empty completion; leaves the turn at the next request point.
void rewake_after_empty_completion(HostTurnServices& services, HostTurnState& state, ProviderReply& reply);

}  // namespace quorvex::host_turn
