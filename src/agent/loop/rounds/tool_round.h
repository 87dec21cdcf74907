#pragma once
// A wake's tool round: the reply packed into the round's batch context, the calls' faces painted,
// the calls run through the agent tool dispatcher, the receipts shown, and the round filed into the
// run record (counts, side calls, results, the wake's snapshot and the round record).

#include "agent/core/round/tool_round_output.h"
#include "agent/loop/state/host_turn_state.h"
#include "agent/loop/wake/reply_intake.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

enum class RoundEnd { Done, Stopped };

// What the round left is kept in `round`.
runtime::Task<RoundEnd> run_turn_tool_round(HostTurnServices& services, HostTurnState& state,
                                            ProviderReply& reply, const Intake& intake,
                                            tools::ToolRoundOutput& round);

}  // namespace quorvex::host_turn
