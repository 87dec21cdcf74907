#include "commands/not_available.h"

#include "commands/command_args.h"

namespace quorvex::commands {
namespace {

// Argument errors come first, as they will once the command's logic exists.
void answer_not_available(shell::InvokeCall& call) {
  if (Status args = read_command_args(call); !args.ok()) {
    call.responder.reject_message(args.error());
    return;
  }
  call.responder.reject_message(not_available_message(call.command));
}

}  // namespace

std::string not_available_message(std::string_view command) {
  return "Command " + std::string(command) + " is not available yet.";
}

void not_available_sync(shell::InvokeCall& call) { answer_not_available(call); }

runtime::Task<void> not_available_task(shell::InvokeCall call) {
  answer_not_available(call);
  co_return;
}

}  // namespace quorvex::commands
