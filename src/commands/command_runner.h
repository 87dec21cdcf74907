#pragma once
// Running one command's handler on a call.
//
// A handler that throws instead of answering would leave the page waiting for
// ever, so an escaped exception is written as a "[desktop] " diagnostic and,
// when the call has not been answered yet, answered with the exception's text.

#include "commands/core/command_definition.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Runs the handler on the calling thread; the call is answered when it returns.
void run_sync_command(SyncRunner handler, shell::InvokeCall& call);

// Moves the call to the application's call lane (call.app must be set),
// which runs the handler off the main thread: synchronous bodies open
// stores, migrate and write files. The lane runs one body at a time, in the
// order the calls were queued, so their answers keep the call order.
void queue_sync_command(SyncRunner handler, shell::InvokeCall& call);

// Moves the call into a new task of the application's command-call group
// (call.app must be set) that runs the handler. Shutdown cancels the group
// and waits for it; a call whose task is refused (the application is
// stopping) is answered with kCommandRefusedAtShutdown.
void spawn_command_task(TaskRunner handler, shell::InvokeCall& call);

inline constexpr const char* kCommandRefusedAtShutdown = "The application is shutting down.";

}  // namespace quorvex::commands
