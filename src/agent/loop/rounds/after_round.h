#pragma once
// What a tool round changes for the rest of the turn: the changed paths and path notes, the rounds
// that wrote files, the CURRENT VERSIONS value, the file bodies seated earlier in the conversation,
// the loaded skills, the live terminal state of terminal results, and the round written into the
// turn's messages (the assistant message that asked for the calls and one tool message per call), also of
// a round the user stopped.

#include <span>
#include <string>

#include "agent/core/round/tool_round_output.h"
#include "agent/loop/state/host_turn_state.h"
#include "agent/loop/wake/reply_intake.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

runtime::Task<void> settle_tool_round(HostTurnServices& services, HostTurnState& state, const ProviderReply& reply,
                                      const Intake& intake, tools::ToolRoundOutput& round);

// A round the user stopped while its calls ran: the round is written into `turn_messages` with what its
// calls gave as far as they ran, and the chat's next turn carries the conversation with it (a window chat's
// exchange is kept for its next turn; a driven turn keeps none).
runtime::Task<void> keep_stopped_round(HostTurnServices& services, HostTurnState& state, const ProviderReply& reply,
                                       const Intake& intake, const tools::ToolRoundOutput& round);

// Writes the round into `turn_messages`; the usage of condensing its reasoning is the turn's.
runtime::Task<void> append_tool_round_messages(HostTurnServices& services, HostTurnState& state,
                                               const ProviderReply& reply, const Intake& intake,
                                               std::span<const tools::ToolResult> results, std::string opening_line);

}  // namespace quorvex::host_turn
