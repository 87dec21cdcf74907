#include "commands/command_runner.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>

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

shell::App& app_of(const shell::InvokeCall& call) {
  if (call.app == nullptr) fatal("command call without an application: " + call.command);
  return *call.app;
}

}  // namespace

void run_sync_command(SyncRunner handler, shell::InvokeCall& call) {
  try {
    handler(call);
  } catch (const std::exception& error) {
    answer_escaped_exception(call.responder, call.command, error.what());
  } catch (...) {
    answer_escaped_exception(call.responder, call.command, "unknown error");
  }
}

void queue_sync_command(SyncRunner handler, shell::InvokeCall& call) {
  shell::App& app = app_of(call);
  // The body owns the call from here on. Queued bodies not run when the
  // runtime stops are dropped with their calls (nobody waits for the answer then).
  boost::asio::post(app.call_lane(), [handler, owned = std::move(call)]() mutable { run_sync_command(handler, owned); });
}

void spawn_command_task(TaskRunner handler, shell::InvokeCall& call) {
  shell::App& app = app_of(call);
  // The task owns the call from here on; the coroutine frame holds it. The
  // responder is kept aside so a refused call is still answered.
  shell::Responder responder = call.responder;
  auto task = [handler, owned = std::move(call)]() mutable { return run_command_task(handler, std::move(owned)); };
  if (!app.call_tasks().spawn(std::move(task)) && responder.valid() && !responder.answered()) {
    responder.reject_message(kCommandRefusedAtShutdown);
  }
}

}  // namespace quorvex::commands
