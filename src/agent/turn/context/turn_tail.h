#pragma once
// The current turn's part of a conversation: the messages from min(mark, size) on, where the mark is the
// index at which the turn's own messages begin. Seating during a turn works on the tail only, so messages
// of earlier exchanges that the turn carries over are never touched.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "llm/provider_chat_message.h"

namespace quorvex::turn {

// Splits the tail off the list, lets `change` work on it and appends it again.
template <class Change>
void change_tail(std::vector<llm::ProviderChatMessage>& messages, std::size_t mark, Change change) {
  const auto start = messages.begin() + static_cast<std::ptrdiff_t>(std::min(mark, messages.size()));
  std::vector<llm::ProviderChatMessage> tail(std::make_move_iterator(start), std::make_move_iterator(messages.end()));
  messages.erase(start, messages.end());
  change(tail);
  messages.insert(messages.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

}  // namespace quorvex::turn
