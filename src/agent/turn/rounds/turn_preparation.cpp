#include "agent/chat_terminal/sessions/terminal_board.h"
#include "agent/turn/rounds/turn_preparation.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "agent/catalogue/provider_tools.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/core/window_terminal_hosts.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/turn/outcome/host_turn_llm_overlay.h"
#include "agent/turn/prompt/wire_cap.h"
#include "lanes/chat_lane_state.h"
#include "lanes/lane_reads.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::turn {

namespace {

std::optional<tools::HouseToolSeating> read_house_tool_seating(const TurnPreparationHost& host) {
  if (host.seating == nullptr) return std::nullopt;
  auto seating = host.seating->seating.lock();
  if (!seating.ok()) return std::nullopt;
  return **seating;
}

void copy_house_tool_seating(ToolPreferences& preferences, const TurnPreparationHost& host) {
  if (auto seating = read_house_tool_seating(host)) {
    preferences.whiteboard = seating->whiteboard;
    preferences.snippets = seating->snippets;
    preferences.browser = seating->browser;
  }
}

// The bound main folder, when the chat has one that is not blank.
std::optional<std::string> bound_folder(const TurnPreparationHost& host, std::string_view chat_id) {
  if (host.lanes == nullptr) return std::nullopt;
  auto binding = lanes::binding_for_chat(*host.lanes, chat_id);
  if (!binding || trim_white_space(binding->main.folder).empty()) return std::nullopt;
  return binding->main.folder;
}

std::string last_path_component(const std::string& folder) {
  std::filesystem::path path(folder);
  if (!path.has_filename()) path = path.parent_path();  // "/work/app/" names "app"; "/" names nothing
  return path.filename().string();
}

std::string lower_text(const std::optional<std::string>& text) { return ascii_lower(text.value_or("")); }

}  // namespace

bool is_analysis_mcp_server(const records::stored::McpServerPayload& server, std::string_view analysis_host) {
  if (ascii_lower(server.id) == "glimmerod" || lower_text(server.name) == "glimmerod") return true;
  const std::string host = ascii_lower(trim_white_space(analysis_host));
  return !host.empty() && lower_text(server.url).find(host) != std::string::npos;
}

void prepare_turn_workspace(TurnWorld& world, TurnToolGates& gates, const TurnPreparationHost& host,
                            bool orchestrator_drives, const std::optional<records::HostTurnLlmOverlay>& overlay) {
  apply_host_turn_llm_overlay(world, overlay);
  const std::optional<std::string> folder = bound_folder(host, world.thread_id);
  ToolPreferences& preferences = world.tool_preferences;
  gates.workspace_bound = folder.has_value();
  preferences.surface = "desktop";
  copy_house_tool_seating(preferences, host);
  gates.browser_available = preferences.browser;
  gates.web_research_available = preferences.open_router_key;

  auto& servers = world.mcp_servers;
  const std::size_t before = servers.size();
  std::erase_if(servers, [&](const auto& server) { return is_analysis_mcp_server(server, host.analysis_mcp_host); });
  gates.analysis_available = servers.size() != before;
  gates.mcp_servers_available = !servers.empty();

  if (!world.opening_input) return;
  TurnOpeningInput& input = *world.opening_input;
  input.driver = orchestrator_drives ? records::TurnDriver::kOrchestrator : records::TurnDriver::kUser;
  input.coding_slot = world.coding_slot.value_or("");
  input.workspace_attached = folder.has_value();
  input.mode = preferences.surface;
  if (folder) {
    input.folder_path = *folder;
    if (trim_white_space(input.folder_label).empty()) input.folder_label = last_path_component(*folder);
  }
}

void set_terminal_flags(TurnFlagWord& flags, const std::vector<terminal::TerminalSessionSummary>& sessions) {
  for (const auto& session : sessions) {
    const bool blocked = session.status == "blocked_for_input";
    if (blocked || session.status == "running" || session.status == "ready_background") {
      flags.set(TurnFlag::kTerminalLive, true);
    }
    if (blocked) flags.set(TurnFlag::kTerminalBlocked, true);
  }
}

TurnFlagWord turn_flag_word(const TurnWorld& world, const TurnPreparationHost& host,
                            const std::optional<std::string>& window_label, bool orchestrator_drives,
                            bool budget_exhausted, bool seated_versions) {
  TurnFlagWord flags;
  flags.set(TurnFlag::kOrchestratorDrives, orchestrator_drives);
  flags.set(TurnFlag::kBudgetExhausted, budget_exhausted);
  flags.set(TurnFlag::kSeatedVersions, seated_versions);
  const std::string label = trimmed(window_label.value_or(""));
  const std::string chat_id = trimmed(world.thread_id);
  if (host.terminals != nullptr && !label.empty() && !chat_id.empty()) {
    if (auto terminal_host = host.terminals->find(label)) {
      set_terminal_flags(flags, tools::agent_terminal_sessions(*terminal_host, chat_id));
    }
  }
  if (host.browser_working_tab && host.browser_working_tab(world.thread_id)) {
    flags.set(TurnFlag::kBrowserTab, true);
  }
  if (host.browser_tab_flag) flags.set(TurnFlag::kBrowserTabFlag, host.browser_tab_flag(world.thread_id));
  return flags;
}

void prepare_turn_tool_catalog(TurnWorld& world, TurnToolGates& gates,
                               const std::optional<records::HostTurnLlmOverlay>& overlay, bool orchestrator_drives,
                               const TurnPreparationHost& host, const std::optional<std::string>& window_label,
                               bool budget_exhausted, bool seated_versions) {
  apply_host_turn_llm_overlay(world, overlay);
  copy_house_tool_seating(world.tool_preferences, host);
  gates.browser_available = world.tool_preferences.browser;
  const TurnFlagWord flags =
      turn_flag_word(world, host, window_label, orchestrator_drives, budget_exhausted, seated_versions);
  world.offered_tool_names = offered_tool_names(world.tool_preferences, gates, flags);
  Json servers = Json::array();
  for (const records::stored::McpServerPayload& server : world.mcp_servers) servers.push_back(records::to_json_value(server));
  std::optional<BuiltToolList>& built = world.built_tool_list;
  if (built && built->names == world.offered_tool_names && built->servers == servers) {
    if (world.tool_schemas != built->schemas) world.tool_schemas = built->schemas;
    return;
  }
  world.tool_schemas = tools::build_provider_tool_list(world.offered_tool_names, world.mcp_servers);
  built = BuiltToolList{world.offered_tool_names, std::move(servers), world.tool_schemas,
                        estimate_tool_schema_tokens(world.tool_schemas)};
}

bool has_seated_versions(const TurnWorld& world, const std::vector<llm::ProviderChatMessage>& extra,
                         const std::optional<records::CurrentVersionsDeposit>& current_versions) {
  if (!tools::collect_seated_file_versions(world.messages).empty()) return true;
  if (!tools::collect_seated_file_versions(extra).empty()) return true;
  return current_versions && !current_versions->entries.empty();
}

std::vector<std::string> collect_turn_seated_versions(bool orchestrator_drives,
                                                      const std::vector<std::string>& current_versions_paths,
                                                      const std::vector<llm::ProviderChatMessage>& messages,
                                                      const std::vector<llm::ProviderChatMessage>& extra) {
  if (orchestrator_drives) return current_versions_paths;
  std::set<std::string> paths;
  for (auto& [path, version] : tools::collect_seated_file_versions(messages)) paths.insert(path);
  for (auto& [path, version] : tools::collect_seated_file_versions(extra)) paths.insert(path);
  return {paths.begin(), paths.end()};
}

}  // namespace quorvex::turn
