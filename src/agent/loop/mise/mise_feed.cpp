#include "agent/loop/mise/mise_feed.h"

#include "agent/core/host_turn_events.h"

namespace quorvex::host_turn {

feed::HostTurnEventEmitter mise_event_emitter(const tools::AgentToolHost& host) {
  if (!host.events || !host.windows) return {};
  return tools::host_turn_dispatch_emitter(*host.events, *host.windows, host.dispatch);
}

}  // namespace quorvex::host_turn
