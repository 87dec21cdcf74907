#pragma once
// The program's invoke handler: hands each command call from a page to its
// command.

#include "shell/invoke_call.h"

namespace quorvex::commands {

// Takes the call when its name is a command of the table and returns true:
// the tool-call cancel answers before this returns; synchronous commands are
// moved to the application's call lane, which runs their bodies off the main
// thread one at a time in call order (without an application, call.app
// null, they answer before this returns); asynchronous ones are moved into a
// task of the application's command-call group that answers later. Returns false and leaves the call untouched when the name
// matches nothing (the shell then answers "Command <name> not found").
// Allocates nothing to find the command.
bool dispatch_invoke(shell::InvokeCall& call);

}  // namespace quorvex::commands
