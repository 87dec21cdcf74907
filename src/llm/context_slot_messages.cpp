#include "llm/context_slot_messages.h"

#include <map>
#include <optional>
#include <utility>

#include "support/text.h"

namespace quorvex::llm {
namespace {

using Messages = std::vector<ProviderChatMessage>;

bool repeatable_kind(std::uint8_t kind) { return kind == kDesignStanceFirstSlot || kind == kDesignStanceLaterSlot; }

bool dropped_by_order(std::uint8_t kind) {
  return kind == kUnassignedSlot5 || kind == kUnassignedSlot6 || kind == kCurrentVersionsSlot ||
         kind == kTurnStateSlot;
}

bool conversation_role(const std::string& role) { return role == "user" || role == "assistant" || role == "tool"; }

// The messages of each seat kind, in input order.
class SeatGroups {
 public:
  void add(std::uint8_t kind, ProviderChatMessage message) { groups_[kind].push_back(std::move(message)); }

  void move_last(std::uint8_t kind, Messages& out) {
    auto found = groups_.find(kind);
    if (found == groups_.end()) return;
    out.push_back(std::move(found->second.back()));
    groups_.erase(found);
  }

  void move_all(std::uint8_t kind, Messages& out) {
    auto found = groups_.find(kind);
    if (found == groups_.end()) return;
    for (ProviderChatMessage& message : found->second) out.push_back(std::move(message));
    groups_.erase(found);
  }

  // The groups no step named, each whole.
  void move_rest(Messages& out) {
    for (auto& [kind, group] : groups_) {
      for (ProviderChatMessage& message : group) out.push_back(std::move(message));
    }
    groups_.clear();
  }

 private:
  std::map<std::uint8_t, Messages> groups_;
};

}  // namespace

void put_context_message(Messages& messages, std::uint8_t kind, ProviderChatMessage message) {
  if (!repeatable_kind(kind)) {
    std::erase_if(messages, [kind](const ProviderChatMessage& held) {
      return held.context_slot && *held.context_slot == kind;
    });
  }
  message.context_slot = kind;
  messages.push_back(std::move(message));
}

void clear_slot_eight_messages(Messages& messages) {
  std::erase_if(messages, [](const ProviderChatMessage& held) {
    return held.context_slot && *held.context_slot == kCurrentVersionsSlot;
  });
}

void put_slot_system_message(Messages& messages, std::string_view text) {
  const std::string_view content = trim_white_space(text);
  if (content.empty()) return;
  ProviderChatMessage message = new_chat_message("system", content);
  message.cache_ephemeral = true;
  put_context_message(messages, kCurrentVersionsSlot, std::move(message));
}

Messages order_context_messages(Messages messages) {
  SeatGroups seats;
  Messages system_texts;
  Messages conversation;
  conversation.reserve(messages.size());  // a long turn's tail is nearly all conversation
  Messages rest;
  for (ProviderChatMessage& message : messages) {
    if (message.context_slot) {
      const std::uint8_t kind = *message.context_slot;
      if (!dropped_by_order(kind)) seats.add(kind, std::move(message));
    } else if (message.role == "system") {
      system_texts.push_back(std::move(message));
    } else if (conversation_role(message.role)) {
      conversation.push_back(std::move(message));
    } else {
      rest.push_back(std::move(message));
    }
  }

  std::size_t after_last_user = 0;
  for (std::size_t i = conversation.size(); i > 0; --i) {
    if (conversation[i - 1].role == "user") {
      after_last_user = i;
      break;
    }
  }

  Messages out;
  out.reserve(messages.size());
  for (ProviderChatMessage& message : system_texts) out.push_back(std::move(message));
  seats.move_last(kPreviousTurnsSlot, out);
  seats.move_last(kUnassignedSlot7, out);
  for (std::size_t i = 0; i < after_last_user; ++i) out.push_back(std::move(conversation[i]));
  seats.move_all(kDesignStanceFirstSlot, out);
  for (std::size_t i = after_last_user; i < conversation.size(); ++i) out.push_back(std::move(conversation[i]));
  seats.move_last(kWorkspaceMapSlot, out);
  seats.move_last(kTerminalBoardSlot, out);
  seats.move_all(kGateInstructionSlot, out);
  seats.move_all(kDesignStanceLaterSlot, out);
  seats.move_last(kPinnedSectionsSlot, out);
  seats.move_all(kCurrentDateSlot, out);
  seats.move_last(kBrowserLiveSlot, out);
  seats.move_rest(out);
  for (ProviderChatMessage& message : rest) out.push_back(std::move(message));
  return out;
}

Messages normalize_context_messages(Messages messages) {
  std::optional<ProviderChatMessage> current_versions;
  std::optional<ProviderChatMessage> turn_state;
  Messages working;
  working.reserve(messages.size());
  for (ProviderChatMessage& message : messages) {
    if (message.context_slot == kCurrentVersionsSlot) {
      current_versions = std::move(message);
    } else if (message.context_slot == kTurnStateSlot) {
      turn_state = std::move(message);
    } else {
      working.push_back(std::move(message));
    }
  }
  Messages ordered = order_context_messages(std::move(working));
  Messages out;
  out.reserve(ordered.size() + 2);
  if (current_versions) out.push_back(std::move(*current_versions));
  if (turn_state) out.push_back(std::move(*turn_state));
  for (ProviderChatMessage& message : ordered) out.push_back(std::move(message));
  return out;
}

}  // namespace quorvex::llm
