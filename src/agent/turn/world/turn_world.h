#pragma once
// The record of one running host turn, minted from the start request and the user's settings:
// ids, conversation, offered tools, LLM settings, tool preferences, MCP servers, the pending
// opening input, the CURRENT VERSIONS value, the turn start mark and the wire cap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "llm/provider_chat_message.h"
#include "records/current_versions_deposit.h"
#include "records/stored/mcp_records.h"
#include "support/json.h"
#include "agent/turn/world/turn_opening_input.h"

namespace quorvex::tools {
class PreviousTurnsPieces;
}  // namespace quorvex::tools

namespace quorvex::turn {

// The window's `wakeToolPrefs`, read leniently (camelCase, then snake_case).
struct ToolPreferences {
  std::string surface;             // set to "desktop" by turn preparation
  bool whiteboard = true;          // houseWhiteboard
  bool snippets = true;            // houseSnippets
  bool browser = true;             // houseBrowser
  bool open_router_key = false;    // hasOpenRouterKey
  bool quality_gate_enabled = false;
  // Filled by turn preparation.
  bool derived_whiteboard = false;
  bool derived_snippets = false;
  bool derived_browser = false;
  bool derived_terminal = false;
  bool derived_research = false;
};

inline constexpr std::uint64_t kDefaultWireCapTokens = 256000;  // 0: no cap

// The provider tool list as the turn's preparation last built it: the offered names and the MCP servers (their
// JSON form) it was built for, the list, and its token estimate (as the wire cap counts it). A preparation for
// the same offer keeps the list, and an estimate of the same list takes the kept figure, rather than building
// the list and writing out its schemas again before every request.
struct BuiltToolList {
  std::vector<std::string> names;
  Json servers;
  std::vector<Json> schemas;
  std::uint64_t tokens = 0;
};

struct TurnWorld {
  std::string passed_through_text;  // a text of the start request kept for the turn loop
  std::string thread_id;
  std::string turn_id;
  std::vector<llm::ProviderChatMessage> messages;
  std::vector<Json> tool_schemas;
  std::vector<std::string> offered_tool_names;
  std::optional<BuiltToolList> built_tool_list;
  std::string model;
  std::string api_key;
  std::string provider = "openrouter";
  std::string byok_key;
  std::string loop_text_a = "A";  // four texts carried for the turn loop
  std::string loop_text_b;
  std::string loop_text_c;
  std::string loop_text_d = "none";
  std::string previous_answer_text;
  ToolPreferences tool_preferences;
  std::vector<records::stored::McpServerPayload> mcp_servers;
  std::string id_token;          // analysis-service credential
  std::string desktop_api_base;  // analysis-service base address
  std::string turn_state_note;   // seated as slot 9 by the turn loop
  std::vector<std::string> attached_paths;
  std::optional<std::string> endpoint;
  std::optional<TurnOpeningInput> opening_input;
  std::optional<std::string> coding_slot;  // lower-cased
  std::optional<Json> open_router_provider;
  std::optional<records::CurrentVersionsDeposit> current_versions;  // the turn's CURRENT VERSIONS deposit
  std::size_t turn_start_mark = 0;       // where this turn's own messages begin
  // The copies of the turn's exchanges a rebuild of the conversation took out of it (with the rest of what it
  // replaced), for the tail refresh after it to put back those whose exchange did not change rather than
  // copying every exchange again; emptied by that refresh.
  std::vector<llm::ProviderChatMessage> dropped_exchange_copies;
  // The previous-turns block's pieces from the turn's one reading of its stored thread (by its opening or its
  // first shortening under the wire cap), for the rebuilds and shortenings after it; none until then.
  std::shared_ptr<const tools::PreviousTurnsPieces> previous_turns;
  std::uint64_t wire_cap = kDefaultWireCapTokens;
  bool loop_flag_a = false;
  bool previous_turn_failed = false;
  bool loop_flag_c = false;
};

}  // namespace quorvex::turn
