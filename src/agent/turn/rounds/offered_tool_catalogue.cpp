#include "agent/turn/rounds/offered_tool_catalogue.h"

#include "agent/core/agent_tool_registry.h"
#include "agent/tools/shared/lists/turn_list_filters.h"
#include "agent/catalogue/tool_offer_filter.h"

namespace quorvex::turn {

std::vector<std::string> offered_tool_names(const ToolPreferences& preferences, const TurnToolGates& gates,
                                            const TurnFlagWord& flags) {
  if (flags.is_set(TurnFlag::kBudgetExhausted)) return {};
  const bool orchestrator_drives = flags.is_set(TurnFlag::kOrchestratorDrives);
  const tools::ToolOfferSettings settings{preferences.whiteboard,      preferences.snippets,
                                          preferences.browser,         preferences.surface,
                                          gates.mcp_servers_available, gates.web_research_available,
                                          gates.analysis_available,   gates.browser_available,
                                          gates.workspace_bound};
  const tools::ToolOfferFlags offer_flags{orchestrator_drives,
                                          flags.is_set(TurnFlag::kSeatedVersions),
                                          flags.is_set(TurnFlag::kTerminalLive),
                                          flags.is_set(TurnFlag::kTerminalBlocked),
                                          flags.is_set(TurnFlag::kBrowserTab),
                                          flags.is_set(TurnFlag::kBrowserTabFlag)};
  std::vector<std::string> offered;
  for (const tools::AgentToolSpec& row : tools::agent_tool_registry()) {
    if (tools::tool_offered(row.name, settings, offer_flags)) offered.emplace_back(row.name);
  }
  if (!orchestrator_drives) return offered;
  // A driven turn is restricted, so no tool that needs a person at the window or belongs to chat use is among
  // them.
  return tools::order_offered_tool_names(offered);
}

}  // namespace quorvex::turn
