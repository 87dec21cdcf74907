#pragma once
// The summary of a wake the window gets after every reply the turn takes in ("wake_return"): the
// branch the turn takes, the reply, how its tool calls expanded and its usage.

#include <string_view>

#include "agent/loop/state/host_turn_state.h"
#include "agent/turn/rounds/expanded_tool_call.h"

namespace quorvex::host_turn {

// Branches: "text_only", "tools_hidden", "execute", "empty_expand".
void emit_wake_summary(HostTurnServices& services, const HostTurnState& state, std::string_view branch,
                       const ProviderReply& reply, const turn::ToolCallExpansion* expansion,
                       std::size_t available_action_count);

}  // namespace quorvex::host_turn
