#include "commands/policy/ai_file_policy_command.h"

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/app_paths.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::commands {

void set_ai_file_policy(shell::InvokeCall& call, const AiFilePolicyArgs& args) {
  auto paths = take_state<ports::AppPaths>(call, "paths");
  if (reject_on_error(call, paths)) return;
  // The saved policy becomes the folder's last readable one at once.
  auto memory = call.app->state().try_get<workspace::AiFilePolicyMemory>();
  respond_command_result(call, workspace::save_ai_file_policy(**paths, args.workspace_root_path, args.policy,
                                                               memory.get()));
}

}  // namespace quorvex::commands
