#pragma once
// The peer server's reach into the running application, built from its managed state, and the
// server's options from the application's settings.

#include <cstddef>
#include <memory>

#include "peer/peer_server.h"
#include "peer/core/peer_services.h"
#include "ports/app_settings.h"
#include "shell/app.h"

namespace quorvex::app {

// Every state it names must be registered (start-up registers them all before the server starts).
std::shared_ptr<const peer::PeerServices> peer_services(shell::App& app);

// The port range of QUORVEX_PEER_PORTS ("<first>-<last>", or "0" for a port the system picks);
// the standard range when unset or unreadable. The server's threads come from the machine's
// processors (peer_server_threads).
peer::PeerServerOptions peer_server_options(const ports::AppSettings& settings);

// A quarter of the processors serve the peer connections, at least one and at most four: a busy
// peer gets more than one thread without taking a share of a small machine.
std::size_t peer_server_threads(unsigned processors);

}  // namespace quorvex::app
