#pragma once
// The handler of every command of the table.
//
// A command whose logic exists is listed in command_registry.cpp with its
// handler; every other one gets the "not available yet" handler of its kind.
// Handlers are resolved at compile time into an array parallel to
// kCommandTable, so dispatch finds the handler by the entry's index.

#include <cstddef>

#include "commands/command_table.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Reads its arguments, runs and answers the call before returning (synchronous
// commands and the inline cancel).
using SyncHandler = void (*)(shell::InvokeCall& call);
// Owns the call for the task's life; reads its arguments, runs and answers it.
using TaskHandler = runtime::Task<void> (*)(shell::InvokeCall call);

struct CommandHandler {
  CommandKind kind = CommandKind::Sync;
  SyncHandler run_now = nullptr;   // Sync and Inline
  TaskHandler run_task = nullptr;  // Task
};

// The handler of kCommandTable[index].
const CommandHandler& command_handler(std::size_t index);

}  // namespace quorvex::commands
