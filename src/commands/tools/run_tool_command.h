#pragma once
// Running one workspace tool on behalf of a chat, outside a turn.

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> run_tool(shell::InvokeCall call);

}  // namespace quorvex::commands
