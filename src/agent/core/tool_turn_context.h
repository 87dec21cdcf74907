#pragma once
// What a running turn lends the tool calls of each of its rounds: whose calls they are, the
// provider settings of their side calls, the MCP servers the turn may use, the maker-service
// sign-in the analysis tool needs, the conversation so far and the terminal board its request showed.
// Read-only for the tools.
//
// The conversation is the turn's own list, lent, not copied: a turn's list holds its whole chat, and
// a copy for every round made a conversation's worth of strings only to read which files it seats.
// The list outlives the round and the turn changes it only between rounds.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "llm/provider_chat_message.h"
#include "records/stored/mcp_records.h"
#include "terminal/terminal_host.h"

namespace quorvex::tools {

// The sign-in the maker's analysis service takes.
struct MakerServiceSettings {
  std::string api_base;                 // the token service's base address; blank: not configured
  std::optional<std::string> id_token;  // the user's sign-in token
};

struct ToolTurnContext {
  std::string thread_id;  // the chat (its id is the thread id)
  std::string turn_id;
  // Side calls of the round's tools: the provider key, the side-call model (blank: none are made)
  // and the custom chat-completions endpoint (none: OpenRouter).
  std::string api_key;
  std::string side_call_model;
  std::optional<std::string> endpoint;
  std::vector<records::stored::McpServerPayload> mcp_servers;
  MakerServiceSettings maker;
  std::span<const llm::ProviderChatMessage> conversation;  // the turn's messages as last sent
  std::string folder_tree;  // the workspace's FOLDER TREE as the turn's map last showed it; may be empty
  // The sessions of the TERMINAL STATUS board as the turn's request last showed it, slot by slot; empty
  // when it showed none.
  std::vector<terminal::TerminalSessionSummary> terminal_board;
};

}  // namespace quorvex::tools
