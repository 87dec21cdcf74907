#include "commands/command_runner.h"

#include <exception>
#include <string>
#include <utility>

#include "shell/app.h"
#include "support/diag.h"
#include "support/fatal.h"

namespace quorvex::commands {
namespace {

void answer_escaped_exception(shell::Responder& responder, const std::string& command, const char* what) {
  diag::line(diag::kDesktop, "command " + command + " failed: " + what);
  if (!responder.answered()) responder.reject_message(what);
}

runtime::Task<void> run_command_task(TaskRunner handler, shell::InvokeCall call) {
  shell::Responder responder = call.responder;  // shares the call's answer slot
  const std::string command = call.command;
  try {
    co_await handler(std::move(call));
  } catch (const std::exception& error) {
    answer_escaped_exception(responder, command, error.what());
  }
}

}  // namespace

void run_sync_command(SyncRunner handler, shell::InvokeCall& call) {
  try {
    handler(call);
  } catch (const std::exception& error) {
    answer_escaped_exception(call.responder, call.command, error.what());
  }
}

void spawn_command_task(TaskRunner handler, shell::InvokeCall& call) {
  if (call.app == nullptr) fatal("command call without an application: " + call.command);
  shell::App& app = *call.app;
  // The task owns the call from here on; the coroutine frame holds it.
  app.runtime().spawn([handler, owned = std::move(call)]() mutable {
    return run_command_task(handler, std::move(owned));
  });
}

}  // namespace quorvex::commands
