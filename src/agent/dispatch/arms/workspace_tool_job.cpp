#include "agent/dispatch/arms/workspace_tool_job.h"

#include <exception>
#include <utility>
#include <vector>

#include "agent/core/round/arm_receipts.h"
#include "agent/tools/workspace_executor/desktop_tool_executor.h"
#include "agent/core/round/unrun_tool_calls.h"

namespace quorvex::dispatch {

runtime::Task<Result<tools::DesktopToolOutput>> run_workspace_job(tools::ToolRound& round, WorkspaceJob job) {
  // The dispatcher only sends calls of bound chats here.
  if (!round.binding) co_return Err(tools::no_folder_bind_message(round.turn.thread_id));
  if (!round.host.index_locks) co_return Err(std::string(kIndexLocksNotRegistered));
  auto blocking = [paths = round.host.paths, locks = round.host.index_locks, policies = round.host.policies,
                   snapshots = round.host.concern_snapshots, job = std::move(job),
                   binding = *round.binding]() -> Result<tools::DesktopToolOutput> {
    const tools::WorkspaceToolServices services{paths, *locks, *snapshots, policies.get()};
    return job(services, binding);
  };
  try {
    co_return co_await round.host.runtime.run_blocking(std::move(blocking));
  } catch (const std::exception& error) {
    co_return Err(tools::failure_text(error));
  }
}

runtime::Task<Result<tools::DesktopToolOutput>> run_workspace_tool(tools::ToolRound& round, std::string tool_name,
                                                                   Json arguments) {
  WorkspaceJob job = [name = std::move(tool_name), arguments = std::move(arguments)](
                         const tools::WorkspaceToolServices& services, const lanes::ChatBinding& binding) {
    // The turn names no attached files of its own: every path lies in the bound folders.
    const std::vector<std::string> attached;
    return tools::execute_desktop_tool(services, name, arguments, attached, binding);
  };
  co_return co_await run_workspace_job(round, std::move(job));
}

}  // namespace quorvex::dispatch
