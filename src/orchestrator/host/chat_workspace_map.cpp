#include "orchestrator/host/chat_workspace_map.h"

#include <utility>

#include "support/text.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::orchestrator::host {

runtime::Task<Result<ChatWorkspaceMap>> await_chat_workspace_map(const RoduzazedHostServices& services,
                                                                 std::string thread_id, std::string salience_query) {
  // The map reads the index snapshots and file policies the app keeps for its turns.
  dispatch::AgentToolHost tools = services.turn_services_of(platform::HostPlatformFacts{}).tools;
  auto mint = [&services, tools = std::move(tools), thread_id = std::move(thread_id),
               salience_query = std::move(salience_query)]() -> Result<ChatWorkspaceMap> {
    auto input = workspace::prepare_chat_workspace_map(&services.lanes, thread_id, salience_query);
    if (!input.ok()) return Err(input.error());
    auto map = workspace::mint_workspace_map(services.paths, *tools.concern_snapshots, input->root,
                                             input->salience_query, "", input->options, {}, tools.policies.get());
    if (!map.ok()) return Err(map.error());
    if (is_blank(map->workspace_file_tree)) return Err(kWorkspaceMapEmpty);
    return ChatWorkspaceMap{std::move(map->workspace_file_tree), map->workspace_has_source_files,
                            std::move(map->likely_relevant_paths)};
  };
  co_return co_await services.runtime.run_blocking(std::move(mint));
}

}  // namespace quorvex::orchestrator::host
