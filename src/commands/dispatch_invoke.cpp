#include "commands/dispatch_invoke.h"

#include "commands/command_registry.h"
#include "commands/command_runner.h"
#include "commands/command_table.h"

namespace quorvex::commands {

bool dispatch_invoke(shell::InvokeCall& call) {
  const auto index = find_command_index(call.command);
  if (!index) return false;
  const CommandHandler& handler = command_handler(*index);
  switch (handler.kind) {
    case CommandKind::Sync:
      // Without an application there is no lane: the body runs here.
      if (call.app == nullptr) {
        run_sync_command(handler.run_now, call);
      } else {
        queue_sync_command(handler.run_now, call);
      }
      return true;
    case CommandKind::Inline:
      run_sync_command(handler.run_now, call);
      return true;
    case CommandKind::Task:
      spawn_command_task(handler.run_task, call);
      return true;
  }
  return false;
}

}  // namespace quorvex::commands
