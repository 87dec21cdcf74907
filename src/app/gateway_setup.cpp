#include "app/gateway_setup.h"

#include <unistd.h>

#include <memory>

#include "app/time_scale_setting.h"
#include "gateway/gateway_controller.h"
#include "gateway/remote/remote_commands.h"
#include "ports/app_settings.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::app {

void setup_gateway(shell::App& app) {
  auto controller = std::make_shared<gateway::GatewayController>(app);
  gateway::GatewaySessionSettings settings;
  settings.pid = static_cast<std::int64_t>(::getpid());
  if (auto app_settings = app.state().try_get<ports::AppSettings>()) {
    settings.time_scale = time_scale_setting(app_settings->gateway_time_scale);
  }
  controller->set_session_settings(settings);
  app.state().manage(controller);
  app.state().manage(std::shared_ptr<ports::GatewayControl>(controller));
  controller->set_command_runner(gateway::remote::new_remote_command_runner(app, controller));

  if (auto dispatch = app.state().try_get<turn::HostTurnDispatch>()) {
    std::weak_ptr<gateway::GatewayController> weak = controller;
    turn::set_host_turn_bus_mirror(*dispatch, [weak](const std::string& action, const Json& body) {
      if (auto gateway = weak.lock()) gateway->post_host_turn_bus_message(action, body);
    });
  }
}

}  // namespace quorvex::app
