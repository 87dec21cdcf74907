#pragma once
// Keeping what a turn sends under its wire cap. The size is an estimate (token_estimate.h); when it runs
// over, one context section shrinks: for a window turn the previous-turns block (slot 0) is rendered again
// with fewer old turns; for a Roduzazed-driven turn whole files leave the CURRENT VERSIONS section (slot 8),
// those the deposit keeps for the fewest wakes first. Nothing else of the conversation is touched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"
#include "support/json.h"
#include "agent/turn/prompt/stored_thread_source.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

struct WireCapReport {
  std::uint64_t tokens_saved = 0;
  std::size_t current_versions_dropped = 0;  // CURRENT VERSIONS entries left out
  std::size_t history_turns_dropped = 0;     // oldest turns left out of the previous-turns block
  bool operator==(const WireCapReport&) const = default;
};

// One message's share of estimate_wire_tokens, kept with its wire text while that text still holds: a resent
// conversation is measured once per new or changed message.
std::uint64_t estimate_message_wire_tokens(const llm::ProviderChatMessage& message,
                                          llm::KeptTexts texts = llm::KeptTexts::check);

// The estimate of the messages (content, tool calls as compact JSON, 1600 per image) and the tool schemas
// (as compact JSON). Roles, call ids and reasoning do not count.
std::uint64_t estimate_wire_tokens(const std::vector<llm::ProviderChatMessage>& messages,
                                   const std::vector<Json>& tool_schemas,
                                   llm::KeptTexts texts = llm::KeptTexts::check);

// The tool schemas' share of estimate_wire_tokens (each as compact JSON).
std::uint64_t estimate_tool_schema_tokens(const std::vector<Json>& tool_schemas);

// The world's tool schemas' share: the figure kept with the list its preparation built while the world offers
// that list, else worked out.
std::uint64_t world_tool_schema_tokens(const TurnWorld& world);

// estimate_wire_tokens of the messages and the world's tool schemas.
std::uint64_t estimate_world_wire_tokens(const std::vector<llm::ProviderChatMessage>& messages, const TurnWorld& world,
                                         llm::KeptTexts texts = llm::KeptTexts::check);

// True when the messages with a user message of `added_text` after them stay within the world's wire cap (0:
// no cap); the tool schemas count as the world holds them.
bool within_wire_cap(const std::vector<llm::ProviderChatMessage>& messages, std::string_view added_text,
                     const TurnWorld& world);

// Shrinks the world's wire to its cap (0: no cap) as above; `current_versions` is narrowed in place and the
// world keeps a copy of the narrowed value. Never fails: whatever stands in the way leaves the world as it
// was and reports nothing. A window turn reads its thread from the store (blocking) once: the block's pieces are
// kept in the world (TurnWorld::previous_turns), and a world that holds them already reads nothing.
// `texts` says how the messages' kept wire texts are read for the first estimate (KeptTexts::hold for
// messages whose texts the caller has just written); `messages_changed`, when given, is set to whether a
// message was rewritten or left out (its wire text is then to be written again).
WireCapReport cap_turn_wire(TurnWorld& world, std::optional<records::CurrentVersionsDeposit>& current_versions,
                            bool orchestrator_drives, const StoredThreadSource& store, const std::optional<std::string>& workspace_root,
                            std::string_view thread_id, llm::KeptTexts texts = llm::KeptTexts::check,
                            bool* messages_changed = nullptr);

}  // namespace quorvex::turn
