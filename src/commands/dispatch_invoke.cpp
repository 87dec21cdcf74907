#include "commands/dispatch_invoke.h"

#include "commands/command_runner.h"
#include "commands/command_table.h"

namespace quorvex::commands {

bool dispatch_invoke(shell::InvokeCall& call) {
  const CommandEntry* entry = find_command_entry(call.command);
  if (entry == nullptr) return false;
  switch (entry->kind) {
    case CommandKind::Sync:
      // Without an application there is no lane: the body runs here.
      if (call.app == nullptr) {
        run_sync_command(entry->run_now, call);
      } else {
        queue_sync_command(entry->run_now, call);
      }
      return true;
    case CommandKind::Inline:
      run_sync_command(entry->run_now, call);
      return true;
    case CommandKind::Task:
      spawn_command_task(entry->run_task, call);
      return true;
  }
  return false;
}

}  // namespace quorvex::commands
