#include "commands/system/platform_commands.h"

#include <unistd.h>

#include <string>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "system/install_id.h"

namespace quorvex::commands {

void desktop_platform(shell::InvokeCall& call) { respond_command_result(call, Result<std::string>("linux")); }

void desktop_host_name(shell::InvokeCall& call) {
  char name[256] = {};
  std::string host;
  if (::gethostname(name, sizeof name - 1) == 0) host = name;
  respond_command_result(call, Result<std::string>(std::move(host)));
}

void desktop_web_service(shell::InvokeCall& call) {
  const std::optional<std::string>& address = app_settings(*call.app).web_service_url;
  respond_command_result(call, Result<Json>(address ? Json(*address) : Json(nullptr)));
}

void desktop_install_id(shell::InvokeCall& call) {
  auto identity = take_state<system::InstallIdentity>(call, "installIdentity");
  if (reject_on_error(call, identity)) return;
  respond_command_result(call, (*identity)->id());
}

}  // namespace quorvex::commands
