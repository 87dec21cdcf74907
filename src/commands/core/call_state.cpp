#include "commands/core/call_state.h"

namespace quorvex::commands {

Status take_calling_window(const shell::InvokeCall& call) {
  if (call.app == nullptr || call.window_label.empty() || !call.app->has_window(call.window_label)) {
    return Err("command " + call.command + " must be called from an application window with a web view");
  }
  return {};
}

std::string state_not_managed(std::string_view key, std::string_view type_name, std::string_view command) {
  return "state not managed for key `" + std::string(key) + "` (type " + std::string(type_name) +
         ") of command `" + std::string(command) + "`; register it before the command runs";
}

}  // namespace quorvex::commands
