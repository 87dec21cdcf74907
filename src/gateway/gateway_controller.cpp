#include "gateway/gateway_controller.h"

namespace quorvex::gateway {

GatewayController::GatewayController()
    : state_("gateway controller lock"), shared_(std::make_shared<GatewayShared>()) {}

void GatewayController::reset() {
  auto state = state_.lock_or_fatal();
  if (state->worker) {
    state->worker->stop();
    state->worker.reset();
  }
  state->window_settings.clear();
  state->enabled = false;
  state->connected = false;
}

std::shared_ptr<GatewayController> new_gateway_controller() { return std::make_shared<GatewayController>(); }

}  // namespace quorvex::gateway
