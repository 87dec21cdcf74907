#pragma once
// The preparation of a host turn's world before each model request: which folder the chat works in, which
// house tools and MCP servers are usable, which file versions the conversation already seats, and from all
// of that the agent tools (names and provider schemas) the model is offered in this request. Runs inside the
// turn's task on data the turn owns; nothing here fails.
//
// The turn loop calls, before each request: prepare_turn_workspace, has_seated_versions (for the flag
// word), prepare_turn_tool_catalog, collect_turn_seated_versions, then the CURRENT VERSIONS resync.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "records/host_turn_records.h"
#include "records/stored/mcp_records.h"
#include "support/json.h"
#include "terminal/terminal_host.h"
#include "agent/turn/rounds/offered_tool_catalogue.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::lanes {
struct ChatLaneState;
}
namespace quorvex::tools {
struct HouseToolSeatingHost;
class WindowTerminalHosts;
}  // namespace quorvex::tools

namespace quorvex::turn {

// What preparation reads of the application. Every member may be left empty: no lanes reads as unbound, no
// seating host as nothing seated, no terminal hosts as no session, no browser lookups as no browser.
struct TurnPreparationHost {
  lanes::ChatLaneState* lanes = nullptr;
  tools::HouseToolSeatingHost* seating = nullptr;
  tools::WindowTerminalHosts* terminals = nullptr;
  // The agent browser: the chat's working tab, and whether the chat's browser entry carries its flag.
  std::function<std::optional<std::string>(std::string_view chat_id)> browser_working_tab;
  std::function<bool(std::string_view chat_id)> browser_tab_flag;
  // The host name of the analysis service's MCP endpoint (a setting); blank matches no address.
  std::string analysis_mcp_host;
};

// Lays the request's LLM settings over the world's, then settles the bound folder, the surface "desktop",
// the house-tool seating, the browser, research, MCP and analysis gates (the analysis service's servers leave the MCP
// list for good), and the opening input's folder facts.
void prepare_turn_workspace(TurnWorld& world, TurnToolGates& gates, const TurnPreparationHost& host,
                            bool orchestrator_drives, const std::optional<records::HostTurnLlmOverlay>& overlay);

// Lays the request's LLM settings over the world's again, then rebuilds the world's offered tool names and
// tool schemas for this request.
void prepare_turn_tool_catalog(TurnWorld& world, TurnToolGates& gates,
                               const std::optional<records::HostTurnLlmOverlay>& overlay, bool orchestrator_drives,
                               const TurnPreparationHost& host, const std::optional<std::string>& window_label,
                               bool budget_exhausted, bool seated_versions);

// Sets byte 3 for a session that is running, ready in the background or blocked for input, byte 4 for one
// that is blocked for input.
void set_terminal_flags(TurnFlagWord& flags, const std::vector<terminal::TerminalSessionSummary>& sessions);

// The request's flag word from the chat's terminal sessions and browser, and the three given bytes.
TurnFlagWord turn_flag_word(const TurnWorld& world, const TurnPreparationHost& host,
                            const std::optional<std::string>& window_label, bool orchestrator_drives,
                            bool budget_exhausted, bool seated_versions);

// True when the conversation or the extra messages seat a file version, or the CURRENT VERSIONS deposit lists
// an entry.
bool has_seated_versions(const TurnWorld& world, const std::vector<llm::ProviderChatMessage>& extra,
                         const std::optional<records::CurrentVersionsDeposit>& current_versions);

// A Roduzazed-driven turn: the paths its CURRENT VERSIONS value names (given by the caller); a window-started
// turn: the distinct paths seated in both lists, in ascending byte order.
std::vector<std::string> collect_turn_seated_versions(bool orchestrator_drives,
                                                      const std::vector<std::string>& current_versions_paths,
                                                      const std::vector<llm::ProviderChatMessage>& messages,
                                                      const std::vector<llm::ProviderChatMessage>& extra);

// The analysis service's MCP server: its id or name is "glimmerod", or its address holds the service's host
// (all lower-cased).
bool is_analysis_mcp_server(const records::stored::McpServerPayload& server, std::string_view analysis_host);

}  // namespace quorvex::turn
