#pragma once
// The task that carries one host turn from its checked launch record: the thread bound to its window, the
// lane's live generation registered (which gives the turn its cancellation token and shows the lane
// as generating), the window marked ready, the turn run, the chat's CURRENT VERSIONS deposit kept
// or cleared by the outcome, the generation released and the thread unbound.

#include <functional>

#include "agent/launch/turn_launch.h"
#include "agent/loop/end/turn_outcome.h"
#include "agent/loop/state/host_turn_services.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::host_turn {

inline constexpr const char* kLaneHostUnavailable = "Chat lane host is not available.";

// Told once, before the turn runs, that the turn now holds its chat (its folder bound, its generation
// running, its window marked ready), or the error that kept it from taking the chat.
using TurnTaken = std::function<void(Status)>;

// The outcome of the turn, or the error that kept it from starting. After a start error nothing of
// the turn is left behind: the thread's window binding made for it is released too.
runtime::Task<Result<TurnOutcome>> run_host_turn_task(HostTurnServices& services, start::TurnLaunch launch,
                                                      TurnTaken taken = {});

}  // namespace quorvex::host_turn
