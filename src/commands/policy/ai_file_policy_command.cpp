#include "commands/policy/ai_file_policy_command.h"

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/core/window_terminal_hosts.h"
#include "browser/agent_browser.h"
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
  const std::string args_root = args.workspace_root_path;
  auto job = [app = *paths, memory, hosts, args = std::move(args)]() -> Status {
    const std::filesystem::path root(trimmed(args.workspace_root_path));
    const workspace::AiFilePolicyRead before = workspace::load_ai_file_policy(*app, root, memory.get());
    Status saved = workspace::save_ai_file_policy(*app, args.workspace_root_path, args.policy, memory.get());
    // The commands running in the folder were jailed under the policy before: what it now hides they
    // could still read.
    if (saved.ok() && hosts) (void)tools::stop_commands_of_changed_policy(*hosts, root, before, args.policy);
    return saved;
  };
  Status saved = co_await call.app->runtime().run_blocking(std::move(job));
  // The agent browser's tabs were opened under the policy before: a file page one shows that the
  // policy now hides would reach the agent with the tab's next reading, so its tab is closed.
  if (saved.ok()) {
    if (auto agent_browser = call.app->state().try_get<browser::AgentBrowser>()) {
      auto read_policy = [app = *paths, memory, root = std::filesystem::path(trimmed(args_root))] {
        return workspace::load_ai_file_policy(*app, root, memory.get());
      };
      workspace::AiFilePolicyRead now = co_await call.app->runtime().run_blocking(std::move(read_policy));
      const std::filesystem::path root = std::filesystem::path(trimmed(args_root)).lexically_normal();
      auto hidden = [root, now = std::move(now)](const std::filesystem::path& file) {
        const std::filesystem::path relative = file.lexically_normal().lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..") return false;
        return now.hides("/" + relative.generic_string());
      };
      auto closing = browser::close_tabs_showing_hidden_files(*agent_browser, std::move(hidden));
      (void)co_await std::move(closing);
    }
  }
  respond_command_result(call, std::move(saved));
}

}  // namespace quorvex::commands
