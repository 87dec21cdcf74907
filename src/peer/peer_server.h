#pragma once
// The peer HTTP server task through which outside agents and the command line drive the running
// application: it binds 127.0.0.1 on the first free port of its range, makes a fresh token (a
// version-4 UUID from a cryptographic source), writes the peer session file (core/peer_session_file.h),
// says "[vantor-peer] listening on <base URL>" on standard error and serves each connection
// (peer_connection.h) until the stop signal is cancelled. The listener and the connections live on
// a few threads of the runtime's own (Runtime::dedicated_thread): "vantor-peer", which holds the
// listener, then "vantor-peer-2" and on as the options ask; each connection stays on the one it is
// given. A start that cannot bind or write the file says "[vantor-peer] failed to start: <error>"
// and ends, leaving no session file of its own; the rest of the application runs on. A range with
// no free port is followed by a line that gives the system's reason for its last port.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/http_server.h"
#include "peer/core/peer_controller.h"
#include "peer/core/peer_services.h"
#include "runtime/cancellation.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::peer {

inline constexpr std::uint16_t kPeerFirstPort = 17834;
inline constexpr std::uint16_t kPeerLastPort = 17850;

struct PeerServerOptions {
  // Both included; a first port of 0 lets the system pick one (tests).
  std::uint16_t first_port = kPeerFirstPort;
  std::uint16_t last_port = kPeerLastPort;
  net::HttpServerLimits limits;
  // How many threads serve the connections (at least one).
  std::size_t threads = 1;
};

// "Could not bind Quorvex chat peer on 127.0.0.1:<first>-<last>."
std::string could_not_bind_text(std::uint16_t first_port, std::uint16_t last_port);
// The line said after it: why the last port of the range could not be bound ("Could not listen on
// 127.0.0.1:17850: Address already in use") and what the app does without its peer server.
std::string running_without_peer_text(std::string_view last_bind_failure);

// Spawns the server task on the application's runtime; it stops when `stop` is cancelled (and with
// the runtime).
void start_peer_server(shell::App& app, std::shared_ptr<const PeerServices> services,
                       std::shared_ptr<PeerController> controller, runtime::CancellationToken stop,
                       PeerServerOptions options = {});

}  // namespace quorvex::peer
