#include "commands/terminal/terminal_commands.h"

#include <memory>
#include <utility>

#include "commands/call_state.h"
#include "commands/respond.h"
#include "commands/terminal/terminal_jail.h"
#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"
#include "shell/app.h"

namespace quorvex::commands {

runtime::Task<void> shell_jail_verdict(shell::InvokeCall call, ShellJailVerdictArgs args) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;
  auto paths = take_state<ports::AppPaths>(call, "paths");
  if (reject_on_error(call, paths)) co_return;
  auto job = [lanes = std::move(lanes).value(), home = (*paths)->home, args = std::move(args)]() -> Result<Json> {
    auto place = terminal_place(*lanes, args.thread_id, args.workspace_root_path);
    if (!place.ok()) return Err(place.error());
    return jail_verdict_json(judge_terminal_command(args.command, *place, home));
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

}  // namespace quorvex::commands
