#include "peer/peer_server.h"

#include "shell/app.h"

namespace quorvex::peer {

std::string could_not_bind_text(std::uint16_t first_port, std::uint16_t last_port) {
  return "Could not bind Vantor chat peer on 127.0.0.1:" + std::to_string(first_port) + "-" +
         std::to_string(last_port) + ".";
}

void start_peer_server(shell::App& app, std::shared_ptr<const PeerServices> services,
                       std::shared_ptr<PeerController> controller, runtime::CancellationToken stop,
                       PeerServerOptions options) {
  (void)services;
  (void)controller;
  (void)stop;
  (void)options;
  app.runtime().spawn([]() -> runtime::Task<void> { co_return; });
}

}  // namespace quorvex::peer
