#pragma once
// The window's way onto the event stream that peers read.

#include "shell/invoke_call.h"
#include "support/json.h"

namespace quorvex::commands {

// vantor_peer_publish_event: the event goes unchanged to every peer subscribed now (dropped when
// none is); answers null.
void peer_publish_event(shell::InvokeCall& call, const Json& event);

}  // namespace quorvex::commands
