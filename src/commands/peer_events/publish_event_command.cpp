#include "commands/peer_events/publish_event_command.h"

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/peer_events.h"

namespace quorvex::commands {

void peer_publish_event(shell::InvokeCall& call, const Json& event) {
  auto publisher = take_state<ports::PeerEventPublisher>(call, "controller");
  if (reject_on_error(call, publisher)) return;
  (*publisher)->publish(event);
  respond_command_result(call, Status());
}

}  // namespace quorvex::commands
