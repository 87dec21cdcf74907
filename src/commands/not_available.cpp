#include "commands/not_available.h"

namespace quorvex::commands {

std::string not_available_message(std::string_view command) {
  return "Command " + std::string(command) + " is not available yet.";
}

void not_available_sync(shell::InvokeCall& call) { call.responder.reject_message(not_available_message(call.command)); }

runtime::Task<void> not_available_task(shell::InvokeCall call) {
  call.responder.reject_message(not_available_message(call.command));
  co_return;
}

}  // namespace quorvex::commands
