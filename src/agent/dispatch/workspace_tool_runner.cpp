#include "agent/dispatch/workspace_tool_runner.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "agent/core/tool_unit.h"
#include "agent/tools/desktop_tool_executor.h"

namespace quorvex::dispatch {
namespace {

constexpr std::string_view kNoIndexLocks = "Workspace index locks are not registered.";
constexpr std::string_view kNoBinding = "The chat has no folder bind.";

// One workspace tool for the round's chat, run on the blocking pool.
std::function<runtime::Task<Result<std::string>>(Json)> workspace_tool_of(const tools::ToolRound& round,
                                                                         tools::WorkspaceRunRole tool) {
  return [&host = round.host, binding = round.binding, tool](Json arguments) {
    auto job = [paths = &host.paths, locks = host.index_locks, policies = host.policies,
                snapshots = host.concern_snapshots, binding, tool,
                arguments = std::move(arguments)]() -> Result<std::string> {
      if (!binding) return Err(std::string(kNoBinding));
      if (!locks) return Err(std::string(kNoIndexLocks));
      try {
        const tools::WorkspaceToolServices services{*paths, *locks, *snapshots, policies.get()};
        auto ran = tools::execute_desktop_tool(services, tool, arguments, {}, *binding);
        if (!ran.ok()) return Err(ran.error());
        return std::move(ran->text);
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    return host.runtime.run_blocking(std::move(job));
  };
}

}  // namespace

tools::WorkspaceToolRunner workspace_tools_of(const tools::ToolRound& round) {
  return {workspace_tool_of(round, tools::WorkspaceRunRole::kContentSearch),
          workspace_tool_of(round, tools::WorkspaceRunRole::kPathsRead)};
}

}  // namespace quorvex::dispatch
