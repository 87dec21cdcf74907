#include "commands/policy/ai_file_policy_command.h"

#include "agent/tools/terminal/terminal_confinement.h"
#include "agent/core/window_terminal_hosts.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/app_paths.h"
#include "support/text.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::commands {

runtime::Task<void> set_ai_file_policy(shell::InvokeCall call, AiFilePolicyArgs args) {
  auto paths = take_state<ports::AppPaths>(call, "paths");
  if (reject_on_error(call, paths)) co_return;
  // The saved policy becomes the folder's last readable one at once.
  auto memory = call.app->state().try_get<workspace::AiFilePolicyMemory>();
  auto hosts = call.app->state().try_get<tools::WindowTerminalHosts>();
  auto job = [app = *paths, memory, hosts, args = std::move(args)]() -> Status {
    const std::filesystem::path root(trimmed(args.workspace_root_path));
    const workspace::AiFilePolicyRead before = workspace::load_ai_file_policy(*app, root, memory.get());
    Status saved = workspace::save_ai_file_policy(*app, args.workspace_root_path, args.policy, memory.get());
    // The commands running in the folder were jailed under the policy before: what it now hides they
    // could still read.
    if (saved.ok() && hosts) (void)tools::stop_commands_of_changed_policy(*hosts, root, before, args.policy);
    return saved;
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

}  // namespace quorvex::commands
