#include "peer/peer_server.h"

#include "shell/app.h"

namespace quorvex::peer {

void start_peer_server(shell::App& app, std::shared_ptr<peer::PeerController> controller,
                       runtime::CancellationToken stop) {
  (void)controller;
  (void)stop;
  app.runtime().spawn([]() -> runtime::Task<void> { co_return; });
}

}  // namespace quorvex::peer
