#include "turn/current_versions_seat.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "support/text.h"

namespace quorvex::turn {
namespace {

using Messages = std::vector<llm::ProviderChatMessage>;

bool has_kind(const llm::ProviderChatMessage& message, std::uint8_t kind) {
  return message.context_slot && *message.context_slot == kind;
}

// Moves the tail out of the list, lets `change` work on it and appends it again.
template <class Change>
void in_tail(Messages& messages, std::size_t mark, Change change) {
  const auto start = messages.begin() + static_cast<std::ptrdiff_t>(std::min(mark, messages.size()));
  Messages tail(std::make_move_iterator(start), std::make_move_iterator(messages.end()));
  messages.erase(start, messages.end());
  change(tail);
  messages.insert(messages.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

}  // namespace

void seat_current_versions_message(Messages& messages, std::string_view text, const std::optional<Json>& value) {
  const std::string_view content = trim_white_space(text);
  if (content.empty() && !value) return;
  llm::ProviderChatMessage message = llm::new_chat_message("system", content);
  message.cache_ephemeral = true;
  if (value && !value->is_null()) message.metadata = *value;
  put_context_message(messages, kCurrentVersionsSlot, std::move(message));
}

void unseat_current_versions_in_tail(Messages& messages, std::size_t mark) {
  in_tail(messages, mark, [](Messages& tail) {
    std::erase_if(tail, [](const llm::ProviderChatMessage& held) { return has_kind(held, kCurrentVersionsSlot); });
  });
}

void reseat_current_versions_blocks_in_tail(Messages& messages, std::size_t mark, const Json& blocks) {
  in_tail(messages, mark, [&](Messages& tail) { seat_current_versions_message(tail, "", blocks); });
}

void reseat_current_versions_text_in_tail(Messages& messages, std::size_t mark, std::string_view text,
                                          const std::optional<Json>& blocks) {
  in_tail(messages, mark, [&](Messages& tail) { seat_current_versions_message(tail, text, blocks); });
}

}  // namespace quorvex::turn
