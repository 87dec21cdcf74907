#pragma once
// vantor_command_exists: whether a program of that name is found on the search path.

#include <string>

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// True when the name, as given, names an executable file on the settings' search path (or, holding a "/",
// is one); false otherwise, also without a search path. The look-up runs on the blocking pool.
runtime::Task<void> command_exists(shell::InvokeCall call, std::string name);

}  // namespace quorvex::commands
