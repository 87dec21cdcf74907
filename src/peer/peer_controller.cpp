#include "peer/peer_controller.h"

#include <utility>

#include "peer/peer_session_file.h"

namespace quorvex::peer {

PeerController::PeerController(std::filesystem::path config_folder)
    : slots_("peer controller lock"), config_folder_(std::move(config_folder)) {}

void PeerController::set_stop_signal(runtime::CancellationToken stop) {
  auto slots = slots_.lock();
  if (!slots.ok()) return;
  (*slots)->stop = std::move(stop);
}

void PeerController::set_session_token(std::string token) {
  auto slots = slots_.lock();
  if (!slots.ok()) return;
  (*slots)->token = std::move(token);
}

std::string PeerController::session_token() const {
  auto slots = slots_.lock();
  if (!slots.ok()) return {};
  return (*slots)->token;
}

void PeerController::cleanup() {
  std::string token;
  {
    auto slots = slots_.lock();
    if (!slots.ok()) return;
    if ((*slots)->stop) (*slots)->stop->cancel();
    token = (*slots)->token;
  }
  peer::remove_peer_session_file_if_owned(config_folder_, token);
}

std::shared_ptr<PeerController> new_peer_controller(const std::filesystem::path& config_folder) {
  return std::make_shared<PeerController>(config_folder);
}

}  // namespace quorvex::peer
