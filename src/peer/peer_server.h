#pragma once
// The peer HTTP server task through which outside agents and the command
// line drive the running application.

#include <memory>

#include "peer/peer_controller.h"
#include "runtime/cancellation.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::peer {

// Spawns the server task on the application's runtime; it stops when the
// stop signal is cancelled (and with the runtime). The server itself is built in a later step: the
// task ends at once, writes no session file and prints nothing.
void start_peer_server(shell::App& app, std::shared_ptr<peer::PeerController> controller,
                       runtime::CancellationToken stop);

}  // namespace quorvex::peer
