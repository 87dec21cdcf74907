#include "orchestrator/run/wake/driver_wire_keep.h"

#include <functional>
#include <string_view>

namespace quorvex::orchestrator::run {
namespace {

std::size_t twin_hash(const llm::ProviderChatMessage& message) {
  const std::size_t role = std::hash<std::string_view>{}(message.role);
  const std::size_t content = std::hash<std::string_view>{}(message.content);
  return content ^ (role + 0x9e3779b97f4a7c15ULL + (content << 6) + (content >> 2));
}

}  // namespace

void DriverWireKeep::lend(std::span<const llm::ProviderChatMessage> messages) const {
  std::lock_guard lock(mutex_);
  if (texts_.empty()) return;
  for (const llm::ProviderChatMessage& message : messages) {
    if (message.kept_wire && llm::wire_text_holds(*message.kept_wire, message)) continue;
    const auto [first, last] = texts_.equal_range(twin_hash(message));
    for (auto it = first; it != last; ++it) {
      if (!llm::wire_text_holds(*it->second, message)) continue;
      message.kept_wire = it->second;
      break;
    }
  }
}

void DriverWireKeep::keep(std::span<const llm::ProviderChatMessage> messages) {
  std::unordered_multimap<std::size_t, std::shared_ptr<const llm::KeptWireText>> texts;
  texts.reserve(messages.size());
  for (const llm::ProviderChatMessage& message : messages) {
    if (message.kept_wire) texts.emplace(twin_hash(message), message.kept_wire);
  }
  std::lock_guard lock(mutex_);
  texts_.swap(texts);
}

}  // namespace quorvex::orchestrator::run
