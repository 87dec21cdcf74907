#include "llm/context_slot_messages.h"

#include <utility>

namespace quorvex::llm {
namespace {

bool repeatable_kind(std::uint8_t kind) { return kind == 11 || kind == 12; }

}  // namespace

void put_context_message(std::vector<ProviderChatMessage>& messages, std::uint8_t kind,
                         ProviderChatMessage message) {
  if (!repeatable_kind(kind)) {
    std::erase_if(messages, [kind](const ProviderChatMessage& held) {
      return held.context_slot && *held.context_slot == kind;
    });
  }
  message.context_slot = kind;
  messages.push_back(std::move(message));
}

}  // namespace quorvex::llm
