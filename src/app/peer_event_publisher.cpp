#include "app/peer_event_publisher.h"

#include <utility>

namespace quorvex::app {
namespace {

class ControllerPublisher final : public ports::PeerEventPublisher {
 public:
  explicit ControllerPublisher(std::shared_ptr<peer::PeerController> controller)
      : controller_(std::move(controller)) {}

  void publish(Json event) override { controller_->publish(std::move(event)); }

  void job_cancelled(const std::string& job_id, const std::optional<std::string>& thread_id) override {
    controller_->mark_job_cancelled(job_id, thread_id);
  }

 private:
  std::shared_ptr<peer::PeerController> controller_;
};

}  // namespace

std::shared_ptr<ports::PeerEventPublisher> peer_event_publisher(std::shared_ptr<peer::PeerController> controller) {
  return std::make_shared<ControllerPublisher>(std::move(controller));
}

}  // namespace quorvex::app
