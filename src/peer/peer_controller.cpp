#include "peer/peer_controller.h"

#include <utility>

#include "peer/peer_session_file.h"

namespace quorvex::peer {

struct PeerController::Channel {};

namespace {

// Until the channel is built: a subscription that only waits for its token.
class IdleSubscription final : public PeerEventSubscription {
 public:
  runtime::Task<PeerEventRead> next(runtime::CancellationToken cancel) override {
    co_await cancel.cancelled();
    co_return PeerEventRead{PeerEventRead::Kind::kCancelled, {}, 0};
  }
};

}  // namespace

PeerController::PeerController(std::filesystem::path config_folder)
    : slots_("peer controller lock"),
      cancelled_jobs_("peer cancelled jobs lock"),
      channel_(std::make_shared<Channel>()),
      config_folder_(std::move(config_folder)) {}

PeerController::~PeerController() = default;

void PeerController::publish(Json event) { (void)event; }

std::shared_ptr<PeerEventSubscription> PeerController::subscribe() { return std::make_shared<IdleSubscription>(); }

std::size_t PeerController::subscriber_count() const { return 0; }

void PeerController::mark_job_cancelled(std::string_view job_id, const std::optional<std::string>& thread_id) {
  (void)job_id;
  (void)thread_id;
}

std::vector<Json> PeerController::cancelled_job_events() const { return {}; }

void PeerController::clear_cancelled_job(std::string_view job_id) { (void)job_id; }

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
