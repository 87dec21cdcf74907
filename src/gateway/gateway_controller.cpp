#include "gateway/gateway_controller.h"

#include <map>

// Placeholder bodies: the controller is being built.
namespace quorvex::gateway {

struct GatewayController::Inner {
  shell::App* app = nullptr;
  std::map<std::string, Json> credentials;
};

const char* gateway_status_text(GatewayStatus status) {
  switch (status) {
    case GatewayStatus::Disabled: return "disabled";
    case GatewayStatus::Connecting: return "connecting";
    case GatewayStatus::Online: return "online";
    case GatewayStatus::Waiting: return "waiting";
    case GatewayStatus::Error: return "error";
  }
  return "disabled";
}

GatewayController::GatewayController(shell::App& app) : inner_(std::make_shared<Inner>()) { inner_->app = &app; }
GatewayController::~GatewayController() = default;
void GatewayController::set_command_runner(std::shared_ptr<RemoteCommandRunner>) {}
ports::GatewayStateView GatewayController::state_snapshot() { return {}; }
Result<ports::GatewayStateView> GatewayController::set_enabled(bool, std::optional<records::stored::GatewayConfig>) {
  return Err("not built");
}
Status GatewayController::send_presence(Json) { return Err("Gateway broker worker is not running."); }
std::optional<Json> GatewayController::window_session_credentials(const std::optional<std::string>& label) {
  auto found = inner_->credentials.find(label.value_or("main"));
  if (found == inner_->credentials.end()) return std::nullopt;
  return found->second;
}
void GatewayController::set_session_credentials(const std::optional<std::string>& label, std::optional<Json> credentials) {
  if (credentials) inner_->credentials[label.value_or("main")] = *credentials;
  else inner_->credentials.erase(label.value_or("main"));
}
Json GatewayController::list_projects() { return Json::array(); }
void GatewayController::post_host_turn_bus_message(const std::string&, const Json&) {}
void GatewayController::reset() { inner_->credentials.clear(); }

}  // namespace quorvex::gateway
