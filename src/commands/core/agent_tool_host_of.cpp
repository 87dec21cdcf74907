#include "commands/core/agent_tool_host_of.h"

#include <memory>

#include "agent/research/web/browser_page_text_reader.h"
#include "agent/research/web/http_page_text_reader.h"
#include "commands/core/service_context.h"
#include "http/transfer_loop.h"
#include "ports/app_settings.h"
#include "support/maker_site.h"
#include "workspace/edit_attribution.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_change_hooks.h"

namespace quorvex::commands {

tools::AgentToolHost agent_tool_host(shell::App& app) {
  auto& state = app.state();
  auto index_locks = state.try_get<workspace::WorkspaceIndexLocks>();
  auto generations = state.try_get<workspace::TreeGenerations>();
  auto attribution = state.try_get<workspace::EditAttribution>();
  workspace::WorkspaceChangeHooks hooks;
  if (index_locks && generations && attribution) {
    hooks = workspace::make_workspace_change_hooks(index_locks, generations, attribution);
  }
  const ports::AppSettings& settings = app_settings(app);
  tools::ProviderAccess provider;
  if (auto loop = state.try_get<http::TransferLoop>()) provider.transfers = loop->client();
  provider.openrouter_url = settings.openrouter_url;
  provider.referer = std::string(kMakerSiteAddress);
  tools::AgentServiceAddresses services;
  services.whiteboard_url = settings.whiteboard_url;
  services.analysis_service_url = settings.glimmerod_url;
  if (settings.duckduckgo_url) services.duckduckgo_url = *settings.duckduckgo_url;
  const ports::AppPaths& paths = app_paths(app);
  // With an agent browser the research tools read pages in it, rendered; over HTTP when it cannot
  // be started, and without one.
  std::shared_ptr<browser::AgentBrowser> agent_browser = state.try_get<browser::AgentBrowser>();
  std::shared_ptr<const tools::PageTextReader> page_reader = std::make_shared<tools::HttpPageTextReader>(app.runtime());
  if (agent_browser) page_reader = std::make_shared<tools::BrowserPageTextReader>(agent_browser, std::move(page_reader));
  tools::AgentToolHost host{
      app.runtime(),
      paths,
      state.try_get<lanes::ChatLaneHost>(),
      state.try_get<registry::AppRegistry>(),
      state.try_get<tools::WindowTerminalHosts>(),
      index_locks,
      state.try_get<workspace::AiFilePolicyMemory>(),
      std::move(hooks),
      state.try_get<ports::EventSink>(),
      state.try_get<ports::WindowDirectory>(),
      state.get<turn::HostTurnDispatch>(),
      paths.shell,  // the snippet library the window's panel shows
      state.try_get<mcp::McpRegistry>(),
      std::move(provider),
      std::move(services),
      state.try_get<brain::HistoryStores>(),
      settings.search_path.value_or(""),
      tools::kHostTurnRequestTimeoutMs,
      std::move(page_reader),
      state.try_get<mcp::McpSecretStore>(),
  };
  if (auto snapshots = state.try_get<workspace::ConcernSnapshotCache>()) host.concern_snapshots = std::move(snapshots);
  host.browser = std::move(agent_browser);
  return host;
}

}  // namespace quorvex::commands
