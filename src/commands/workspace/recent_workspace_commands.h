#pragma once
// The recent-workspaces list as the window reads and extends it; the file work runs on the
// blocking pool.

#include <string>

#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> list_recent_workspaces(shell::InvokeCall call);  // vantor_list_recent_workspaces
runtime::Task<void> remember_workspace(shell::InvokeCall call, std::string path);    // vantor_remember_workspace

}  // namespace quorvex::commands
