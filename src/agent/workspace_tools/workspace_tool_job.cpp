#include "agent/workspace_tools/workspace_tool_job.h"

#include <exception>
#include <string>
#include <utility>

#include "agent/core/round/arm_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"

namespace quorvex::tools {

runtime::Task<Result<DesktopToolOutput>> run_workspace_job(ToolRound& round, WorkspaceJob job) {
  // The dispatcher only sends calls of bound chats here.
  if (!round.binding) co_return Err(no_folder_bind_message(round.turn.thread_id));
  if (!round.host.index_locks) co_return Err(std::string(kIndexLocksNotRegistered));
  auto blocking = [paths = round.host.paths, locks = round.host.index_locks, policies = round.host.policies,
                   snapshots = round.host.concern_snapshots, job = std::move(job),
                   binding = *round.binding]() -> Result<DesktopToolOutput> {
    const WorkspaceToolServices services{paths, *locks, *snapshots, policies.get()};
    return job(services, binding);
  };
  try {
    co_return co_await round.host.runtime.run_blocking(std::move(blocking));
  } catch (const std::exception& error) {
    co_return Err(failure_text(error));
  }
}

}  // namespace quorvex::tools
