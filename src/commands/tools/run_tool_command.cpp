#include "commands/tools/run_tool_command.h"

#include <string>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "lanes/chat_lane_host.h"
#include "shell/app.h"
#include "agent/tools/desktop_tool_executor.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/tool_path_resolution.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::commands {

runtime::Task<void> run_tool(shell::InvokeCall call, RunToolArgs args) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;
  // The chat must be bound before any tool runs.
  auto binding = workspace::require_chat_binding(**lanes, args.run.thread_id);
  if (reject_on_error(call, binding)) co_return;
  auto locks = take_state<workspace::WorkspaceIndexLocks>(call, "indexLocks");
  if (reject_on_error(call, locks)) co_return;
  auto policies = take_state<workspace::AiFilePolicyMemory>(call, "aiFilePolicies");
  if (reject_on_error(call, policies)) co_return;
  auto snapshots = take_state<workspace::ConcernSnapshotCache>(call, "concernSnapshots");
  if (reject_on_error(call, snapshots)) co_return;

  // A named job: GCC 12 destroys closure temporaries of a co_await expression twice.
  auto job = [args = std::move(args), binding = std::move(binding).value(), lanes = *lanes,
              locks = *locks, policies = *policies, snapshots = *snapshots]() -> Result<OrderedJson> {
    const tools::WorkspaceToolServices services{lanes->paths(), *locks, *snapshots, policies.get()};
    auto ran = tools::execute_desktop_tool(services, args.name, args.args, args.run.attached_paths, binding);
    if (!ran.ok()) return Err(ran.error());
    return tools::to_json(tools::ToolRunResult{std::move(ran->text), std::move(ran->value)});
  };
  auto result = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, result);
}

}  // namespace quorvex::commands
