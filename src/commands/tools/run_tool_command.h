#pragma once
// Running one workspace tool on behalf of a chat, outside a turn.

#include "commands/requests/file_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> run_tool(shell::InvokeCall call, RunToolArgs args);

}  // namespace quorvex::commands
