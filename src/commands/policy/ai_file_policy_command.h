#pragma once
// The command by which the window stores a workspace's AI file policy.

#include "commands/requests/system_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_set_ai_file_policy: writes the policy to the workspace's "ai-file-policy.json" and answers
// null, or the error text ("workspaceRootPath is not a folder.", the brain folder's or the write's).
// When the new policy hides or blocks more than the old one, the commands running in the folder are
// stopped first (tools::stop_commands_of_changed_policy): they were jailed under the old one.
runtime::Task<void> set_ai_file_policy(shell::InvokeCall call, AiFilePolicyArgs args);

}  // namespace quorvex::commands
