#pragma once
// Running one command's handler on a call.
//
// A handler that throws instead of answering would leave the page waiting for
// ever, so an escaped exception is written as a "[desktop] " diagnostic and,
// when the call has not been answered yet, answered with the exception's text.

#include "commands/command_definition.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Runs the handler on the calling thread; the call is answered when it returns.
void run_sync_command(SyncRunner handler, shell::InvokeCall& call);

// Moves the call into a new task on the application's runtime (call.app must
// be set) that runs the handler; the handle is not kept.
void spawn_command_task(TaskRunner handler, shell::InvokeCall& call);

}  // namespace quorvex::commands
