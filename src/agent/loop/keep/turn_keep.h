#pragma once
// A window turn keeps its record in its thread while it runs: the user's message once the turn has opened,
// the reply as it streams (at most once a second), a round before it waits on the user (an approval, a
// question) and each tool round once it is settled, every time as a
// turn cut off when the app quit. A process that ends without a word (killed, crashed, the power gone)
// leaves the turn so; a turn that ends stores its final record over it.

#include <memory>
#include <string>

#include "agent/loop/state/host_turn_state.h"
#include "runtime/runtime.h"
#include "support/named_mutex.h"

namespace quorvex::host_turn {

// How often at most the streaming reply is written to the thread.
inline constexpr std::chrono::milliseconds kKeepStreamingReplyEvery{1000};

// Stores the turn so far (its message and the rounds it has settled). Only for a window turn.
runtime::Task<void> keep_turn_so_far(HostTurnServices& services, HostTurnState& state);

// Stores the turn so far with the round that waits on the user: its text and reasoning and the cards of its
// calls as a kill during the wait leaves them (only this round's rows are written). Only for a window turn.
runtime::Task<void> keep_waiting_round(HostTurnServices& services, HostTurnState& state, turn::AssistantSegment open);

// Runs `stream` while the reply it streams into `text` and `reasoning` is kept in the thread; the last
// write has landed when this returns.
runtime::Task<void> keeping_streamed_reply(HostTurnServices& services, HostTurnState& state,
                                           std::shared_ptr<NamedMutex<std::string>> text,
                                           std::shared_ptr<NamedMutex<std::string>> reasoning,
                                           runtime::Task<void> stream);

// A window turn stopped before it kept anything lets the queued message it was sent from go (the store's
// write lands even when the app quits meanwhile).
runtime::Task<void> let_queued_send_go(HostTurnServices& services, const HostTurnState& state);

// The turn's final record is stored (or it stores none): it no longer runs with a kept record.
void end_kept_turn(const HostTurnState& state);

}  // namespace quorvex::host_turn
