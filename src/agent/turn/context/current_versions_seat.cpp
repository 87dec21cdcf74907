#include "agent/turn/context/current_versions_seat.h"

#include <utility>

#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_text.h"
#include "agent/turn/context/turn_tail.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {

using Messages = std::vector<llm::ProviderChatMessage>;

bool has_kind(const llm::ProviderChatMessage& message, std::uint8_t kind) {
  return message.context_slot && *message.context_slot == kind;
}

}  // namespace

void seat_current_versions_message(Messages& messages, std::string_view text,
                                   const std::optional<SeatFingerprints>& fingerprints) {
  const std::string_view content = trim_white_space(text);
  if (content.empty() && !fingerprints) return;
  llm::ProviderChatMessage message = llm::new_chat_message("system", content);
  message.cache_ephemeral = true;
  if (fingerprints) message.metadata = Json(*fingerprints);
  put_context_message(messages, kCurrentVersionsSlot, std::move(message));
}

void unseat_current_versions_in_tail(Messages& messages, std::size_t mark) {
  change_tail(messages, mark, [](Messages& tail) {
    std::erase_if(tail, [](const llm::ProviderChatMessage& held) { return has_kind(held, kCurrentVersionsSlot); });
  });
}

void reseat_current_versions_blocks_in_tail(Messages& messages, std::size_t mark, const SeatFingerprints& fingerprints) {
  change_tail(messages, mark, [&](Messages& tail) { seat_current_versions_message(tail, "", fingerprints); });
}

void reseat_current_versions_text_in_tail(Messages& messages, std::size_t mark, std::string_view text,
                                          const std::optional<SeatFingerprints>& fingerprints) {
  change_tail(messages, mark, [&](Messages& tail) { seat_current_versions_message(tail, text, fingerprints); });
}

void reseat_current_versions(Messages& messages, std::size_t mark,
                             const std::optional<records::CurrentVersionsDeposit>& deposit, bool skip,
                             std::optional<records::CurrentVersionsDeposit>& last_seated) {
  unseat_current_versions_in_tail(messages, mark);
  if (skip) return;
  last_seated = deposit;
  if (!deposit) return;
  const std::optional<std::string> text = tools::render_current_versions_text(*deposit);
  const SeatFingerprints blocks = tools::current_versions_blocks_by_path(*deposit);
  if (!blocks.empty()) {
    if (text) {
      reseat_current_versions_text_in_tail(messages, mark, *text, blocks);
    } else {
      reseat_current_versions_blocks_in_tail(messages, mark, blocks);
    }
  } else if (text) {
    reseat_current_versions_text_in_tail(messages, mark, *text, std::nullopt);
  }
}

}  // namespace quorvex::turn
