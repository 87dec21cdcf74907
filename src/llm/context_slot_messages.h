#pragma once
// Context slots of a conversation. Besides the conversation itself, a message list sent to a model carries
// context seats: system texts that each stand for one piece of live context (the workspace map, the terminal
// board, CURRENT VERSIONS, the date...). A seat's kind is held in the message's context slot; putting a
// message of a kind replaces the one already there (kinds 11 and 12 may hold several), and before a list is
// sent it is brought into one canonical order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"

namespace quorvex::llm {

// The seat kinds. 5, 6 and 7 have no producer: the order drops 5 and 6 and keeps the last 7.
enum ContextSlot : std::uint8_t {
  kPreviousTurnsSlot = 0,      // earlier turns of the thread as one text (cache mark set)
  kPinnedSectionsSlot = 1,     // pinned sections, the loaded workspace skills
  kTerminalBoardSlot = 2,      // the terminal status board
  kBrowserLiveSlot = 3,        // the live browser section
  kWorkspaceMapSlot = 4,       // the workspace map
  kUnassignedSlot5 = 5,
  kUnassignedSlot6 = 6,
  kUnassignedSlot7 = 7,
  kCurrentVersionsSlot = 8,    // the rendered CURRENT VERSIONS deposit (cache mark set)
  kTurnStateSlot = 9,          // the turn-state note (cache mark set)
  kCurrentDateSlot = 10,       // the current date: next-move or step-budget notice
  kDesignStanceFirstSlot = 11, // the design stance of the first round (a group)
  kDesignStanceLaterSlot = 12, // the design stance of later rounds (a group)
  kGateInstructionSlot = 13,   // the continuation nudge or the quality gate's check (a group)
};

// Gives the message the kind and appends it, first removing every message of that kind (the others keep
// their order) unless the kind is 11 or 12.
void put_context_message(std::vector<ProviderChatMessage>& messages, std::uint8_t kind,
                         ProviderChatMessage message);

// Removes every CURRENT VERSIONS message; the others keep their order.
void clear_slot_eight_messages(std::vector<ProviderChatMessage>& messages);

// Seats the trimmed text as the CURRENT VERSIONS system message (cache mark set, no other field); a blank
// text changes nothing, not even an existing seat.
void put_slot_system_message(std::vector<ProviderChatMessage>& messages, std::string_view text);

// The canonical order: system texts; the last previous-turns seat and the last kind-7 seat; the
// conversation up to its last user message; every kind-11 seat; the rest of the conversation; the last
// workspace map, the last terminal board, every kind-13, every kind-12, the last pinned sections, every
// date seat, the last browser seat; seats of unknown kinds; last the messages of other roles. Seats of
// kinds 5, 6, 8 and 9 are dropped. Roles are compared exactly.
std::vector<ProviderChatMessage> order_context_messages(std::vector<ProviderChatMessage> messages);

// The canonical order with the last CURRENT VERSIONS seat first and the last turn-state seat second.
std::vector<ProviderChatMessage> normalize_context_messages(std::vector<ProviderChatMessage> messages);

}  // namespace quorvex::llm
