#include "agent/dispatch/workspace_tool_runner.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "agent/tools/desktop_tool_executor.h"

namespace quorvex::dispatch {
namespace {

constexpr std::string_view kNoIndexLocks = "Workspace index locks are not registered.";
constexpr std::string_view kNoBinding = "The chat has no folder bind.";

}  // namespace

tools::WorkspaceToolRunner workspace_tools_of(const tools::ToolRound& round) {
  return [&host = round.host, binding = round.binding](std::string name, Json arguments) {
    auto job = [paths = &host.paths, locks = host.index_locks, policies = host.policies,
                snapshots = host.concern_snapshots, binding,
                name = std::move(name), arguments = std::move(arguments)]() -> Result<std::string> {
      if (!binding) return Err(std::string(kNoBinding));
      if (!locks) return Err(std::string(kNoIndexLocks));
      try {
        const tools::WorkspaceToolServices services{*paths, *locks, *snapshots, policies.get()};
        auto ran = tools::execute_desktop_tool(services, name, arguments, {}, *binding);
        if (!ran.ok()) return Err(ran.error());
        return std::move(ran->text);
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    return host.runtime.run_blocking(std::move(job));
  };
}

}  // namespace quorvex::dispatch
