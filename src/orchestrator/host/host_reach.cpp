#include "orchestrator/host/host_reach.h"

#include <exception>
#include <utility>
#include <vector>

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

runtime::Task<Result<std::string>> await_nonblank_chat_map_text(const OrchestratorHostServices& services,
                                                                std::string thread_id, std::string salience_query,
                                                                std::shared_ptr<WakeMapKeep> keep) {
  if (!keep) {
    auto minting = host::await_nonblank_chat_workspace_map(services, std::move(thread_id), std::move(salience_query));
    Result<workspace::WorkspaceMap> map = co_await std::move(minting);
    if (!map.ok()) co_return Err(map.error());
    co_return std::move(map->workspace_file_tree);
  }
  tools::AgentToolHost host = agent_tool_host(services);
  auto job = [&lanes = services.lanes, host = std::move(host), generations = services.turn_services.tree_generations,
              keep = std::move(keep), thread_id = std::move(thread_id),
              salience_query = std::move(salience_query)]() -> Result<std::string> {
    try {
      auto input = workspace::prepare_chat_workspace_map(&lanes, thread_id, salience_query);
      if (!input.ok()) return Err(input.error());
      // The map is minted from the main folder alone (its options follow from the folder), ranked for the
      // query only.
      host_turn::TurnMapInputs inputs;
      inputs.root = input->root.string();
      inputs.user = input->salience_query;
      inputs.folders_stamp = host_turn::folders_stamp(host.paths, generations.get(), std::vector{inputs.root});
      std::string failure;
      auto mint = [&](const host_turn::TurnMapInputs&) -> std::optional<std::string> {
        auto map = workspace::mint_workspace_map(host.paths, *host.concern_snapshots, input->root,
                                                 input->salience_query, "", input->options, {}, host.policies.get());
        if (!map.ok()) {
          failure = map.error();
          return std::nullopt;
        }
        if (is_blank(map->workspace_file_tree)) {
          failure = std::string(kEmptyWorkspaceMap);
          return std::nullopt;
        }
        return std::move(map->workspace_file_tree);
      };
      std::optional<std::string> text = keep->text_for(std::move(inputs), mint);
      if (!text) return Err(std::move(failure));
      return std::move(*text);
    } catch (const std::exception& failure) {
      return Err(std::string(failure.what()));
    }
  };
  co_return co_await services.runtime.run_blocking(std::move(job));
}

}  // namespace quorvex::orchestrator::host
