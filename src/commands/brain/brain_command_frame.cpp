#include "commands/brain/brain_command_frame.h"

namespace quorvex::commands {

void emit_to_all(const shell::InvokeCall& call, const std::string& event, const Json& payload) {
  if (call.app == nullptr) return;
  (void)call.app->emit(event, payload);
}

}  // namespace quorvex::commands
