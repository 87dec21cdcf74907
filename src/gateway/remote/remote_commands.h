#pragma once
// The remote command set: the runner the broker session hands its commands to, answering them
// against the same state the window's commands use (the desktop registry, the chat lanes, the
// brain stores, the windows' terminals, the host turns and the gateway controller).

#include <memory>

#include "gateway/remote_command_runner.h"
#include "ports/gateway_control.h"

namespace quorvex::shell {
class App;
}

namespace quorvex::gateway::remote {

// `app` outlives the runner; `controller` lends the windows' session credentials.
std::shared_ptr<RemoteCommandRunner> new_remote_command_runner(shell::App& app,
                                                               std::shared_ptr<ports::GatewayControl> gateway);

}  // namespace quorvex::gateway::remote
