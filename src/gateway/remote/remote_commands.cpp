#include "gateway/remote/remote_commands.h"

// Placeholder: the remote command set is being built.
namespace quorvex::gateway::remote {

std::shared_ptr<RemoteCommandRunner> new_remote_command_runner(shell::App&, std::shared_ptr<ports::GatewayControl>) {
  return nullptr;
}

}  // namespace quorvex::gateway::remote
