#include "orchestrator/host/host_reach.h"

#include <exception>
#include <utility>

#include "agent/core/host_turn_events.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {

tools::AgentToolHost agent_tool_host(const OrchestratorHostServices& services) {
  return services.turn_services.tools;
}

tools::WorkspaceToolServices workspace_tool_services(const tools::AgentToolHost& host) {
  return tools::WorkspaceToolServices{host.paths, *host.index_locks, *host.concern_snapshots, host.policies.get()};
}

void notify_window(const OrchestratorHostServices& services, std::string_view action, const Json& body) {
  tools::emit_host_turn_notify(services.windows, action, body);
}

runtime::Task<Result<workspace::WorkspaceMap>> await_chat_workspace_map(const OrchestratorHostServices& services,
                                                                        std::string thread_id,
                                                                        std::string salience_query) {
  tools::AgentToolHost host = agent_tool_host(services);
  auto job = [&lanes = services.lanes, host = std::move(host), thread_id = std::move(thread_id),
              salience_query = std::move(salience_query)]() -> Result<workspace::WorkspaceMap> {
    try {
      auto input = workspace::prepare_chat_workspace_map(&lanes, thread_id, salience_query);
      if (!input.ok()) return Err(input.error());
      return workspace::mint_workspace_map(host.paths, *host.concern_snapshots, input->root, input->salience_query,
                                           "", input->options, {}, host.policies.get());
    } catch (const std::exception& failure) {
      return Err(std::string(failure.what()));
    }
  };
  co_return co_await services.runtime.run_blocking(std::move(job));
}

runtime::Task<Result<workspace::WorkspaceMap>> await_nonblank_chat_workspace_map(
    const OrchestratorHostServices& services, std::string thread_id, std::string salience_query) {
  auto minting = host::await_chat_workspace_map(services, std::move(thread_id), std::move(salience_query));
  Result<workspace::WorkspaceMap> map = co_await std::move(minting);
  if (!map.ok()) co_return Err(map.error());
  if (is_blank(map->workspace_file_tree)) co_return Err(std::string(kEmptyWorkspaceMap));
  co_return std::move(map).value();
}

}  // namespace quorvex::orchestrator::host
