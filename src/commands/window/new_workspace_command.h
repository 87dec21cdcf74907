#pragma once
// The command that makes a new workspace folder, after the user chose where it goes.

#include <string>

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> create_workspace(shell::InvokeCall call, std::string name);  // vantor_create_workspace

}  // namespace quorvex::commands
