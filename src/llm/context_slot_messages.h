#pragma once
// Context slots of a conversation: a slotted message carries a kind in its context slot, and putting a
// message of a kind replaces the one already there (kinds 11 and 12 may hold several).

#include <cstdint>
#include <vector>

#include "llm/provider_chat_message.h"

namespace quorvex::llm {

// Gives the message the kind and appends it, first removing every message of that kind (the others keep
// their order) unless the kind is 11 or 12.
void put_context_message(std::vector<ProviderChatMessage>& messages, std::uint8_t kind,
                         ProviderChatMessage message);

}  // namespace quorvex::llm
