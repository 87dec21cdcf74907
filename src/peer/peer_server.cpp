#include "peer/peer_server.h"

#include "shell/app.h"

namespace quorvex::peer {

void start_peer_server(shell::App& app, std::shared_ptr<peer::PeerController> controller,
                       runtime::WatchReceiver<bool> stop_receiver) {
  (void)controller;
  (void)stop_receiver;
  app.runtime().spawn([]() -> runtime::Task<void> { co_return; });
}

}  // namespace quorvex::peer
