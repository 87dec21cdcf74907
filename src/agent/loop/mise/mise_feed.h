#pragma once
// Where the side call and the bookend send their feed records: the turn's window, through the
// host-turn dispatch of the agent tools' host. A host without windows or events sends nothing.

#include "agent/core/agent_tool_host.h"
#include "agent/feed/host_turn_context.h"

namespace quorvex::host_turn {

feed::HostTurnEventEmitter mise_event_emitter(const tools::AgentToolHost& host);

}  // namespace quorvex::host_turn
