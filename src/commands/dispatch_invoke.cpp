#include "commands/dispatch_invoke.h"

#include <utility>

#include "commands/command_registry.h"
#include "commands/command_table.h"
#include "shell/app.h"
#include "support/fatal.h"

namespace quorvex::commands {
namespace {

void spawn_command_task(shell::InvokeCall& call, TaskHandler handler) {
  if (call.app == nullptr) fatal("command call without an application: " + call.command);
  shell::App& app = *call.app;
  // The task owns the call from here on; the handler's coroutine frame holds it.
  app.runtime().spawn([handler, owned = std::move(call)]() mutable { return handler(std::move(owned)); });
}

}  // namespace

bool dispatch_invoke(shell::InvokeCall& call) {
  const auto index = find_command_index(call.command);
  if (!index) return false;
  const CommandHandler& handler = command_handler(*index);
  switch (handler.kind) {
    case CommandKind::Sync:
    case CommandKind::Inline:
      handler.run_now(call);
      return true;
    case CommandKind::Task:
      spawn_command_task(call, handler.run_task);
      return true;
  }
  return false;
}

}  // namespace quorvex::commands
