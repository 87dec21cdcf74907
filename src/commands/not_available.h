#pragma once
// The answer of a command whose logic is not built yet, once its arguments were read (an argument
// error is answered instead):
// "Command <name> is not available yet."

#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

std::string not_available_message(std::string_view command);

// For synchronous commands: answers before returning.
void not_available_sync(shell::InvokeCall& call);

// For asynchronous commands: answers from inside the task.
runtime::Task<void> not_available_task(shell::InvokeCall call);

}  // namespace quorvex::commands
