#pragma once
// The context slots of a turn's conversation and the CURRENT VERSIONS seat in
// the current turn's part of it.
//
// A slotted message carries a kind in its context slot; putting a message of a
// kind replaces the one already there (kinds 11 and 12 may hold several). The
// current turn's messages are the tail: from min(mark, size) to the end, where
// the mark is the index at which the turn began. Re-seating works on the tail
// only: messages of earlier turns, a CURRENT VERSIONS message among them, are
// never touched.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/context_slot_messages.h"
#include "llm/provider_chat_message.h"
#include "records/current_versions_deposit.h"

namespace quorvex::turn {

using llm::kCurrentVersionsSlot;
using llm::put_context_message;

// The fingerprints a seat carries as its message's metadata: seated path -> content fingerprint.
using SeatFingerprints = std::map<std::string, std::string>;

// Trims the text; with an empty text and no fingerprints does nothing. Otherwise puts
// a system message with the trimmed text, the cache mark set and the fingerprints
// (when given) as its metadata, as the CURRENT VERSIONS kind.
void seat_current_versions_message(std::vector<llm::ProviderChatMessage>& messages, std::string_view text,
                                   const std::optional<SeatFingerprints>& fingerprints);

// Removes every CURRENT VERSIONS message from the tail.
void unseat_current_versions_in_tail(std::vector<llm::ProviderChatMessage>& messages, std::size_t mark);

// Seats a CURRENT VERSIONS message in the tail with an empty text and the
// fingerprints of the deposit's blocks.
void reseat_current_versions_blocks_in_tail(std::vector<llm::ProviderChatMessage>& messages, std::size_t mark,
                                            const SeatFingerprints& fingerprints);

// Seats a CURRENT VERSIONS message in the tail with the text and, when given,
// the fingerprints; a blank text without fingerprints seats nothing.
void reseat_current_versions_text_in_tail(std::vector<llm::ProviderChatMessage>& messages, std::size_t mark,
                                          std::string_view text, const std::optional<SeatFingerprints>& fingerprints);

// Puts the deposit into the tail as the CURRENT VERSIONS seat: every earlier seat of the tail goes; unless
// `skip` is set (turns started from a window), `last_seated` becomes a copy of the deposit and, when there is
// one, its rendered text is seated with its fingerprints by path (either alone when the other is empty).
void reseat_current_versions(std::vector<llm::ProviderChatMessage>& messages, std::size_t mark,
                             const std::optional<records::CurrentVersionsDeposit>& deposit, bool skip,
                             std::optional<records::CurrentVersionsDeposit>& last_seated);

}  // namespace quorvex::turn
