#include "commands/sync/platform_commands.h"

#include <string>

#include "app/install_id.h"
#include "commands/respond.h"
#include "shell/app.h"
#include "support/fatal.h"

namespace quorvex::commands {

void desktop_platform(shell::InvokeCall& call) { respond_command_result(call, Result<std::string>("linux")); }

void desktop_install_id(shell::InvokeCall& call) {
  if (call.app == nullptr) fatal("command call without an application");
  respond_command_result(call, app::load_or_create_desktop_install_id(*call.app));
}

}  // namespace quorvex::commands
