#pragma once
// Letting go of a message's kept wire text, trusting the texts known to hold, and counting the checks.
//
// The turn's exchange records keep their wire texts from round to round without checking them again: what
// changes a field the wire reads of such a record lets go of its text, and the text is written afresh
// before the record is next copied into the conversation. So a request checks only the messages that do
// not carry one of their records' texts (the opening, the seats, the notices): a copy of a record is not
// changed in place between the refresh that made it and the request that sends it.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"

namespace quorvex::llm {

// Lets go of the message's kept wire text (copies made before keep theirs).
inline void forget_wire_text(ProviderChatMessage& message) { message.kept_wire.reset(); }

// Empties the message's reasoning and its reasoning details (an older round's, which the conversation no longer
// carries whole). A kept text whose dialect writes neither keeps standing, its source reading the emptied
// fields; any other kept text is let go of.
void empty_reasoning(ProviderChatMessage& message);

// Each message's wire text for `model_id` on the dialect, as write_wire_texts writes it, where a message that
// carries one of the `held` texts (known to read as every message that carries them) is not checked.
void write_wire_texts(std::span<const ProviderChatMessage> messages, std::string_view model_id,
                      const WireDialect& dialect, const std::unordered_set<const KeptWireText*>& held);

// The texts one request wrote for its messages seated afresh (the opening, the seats, the notices: messages
// made again for each request, holding no text of their own).
using SeatedWireTexts = std::vector<std::shared_ptr<const KeptWireText>>;

// write_wire_texts with `held`, where a message seated afresh first takes the text of `seated` (the request
// before's) that reads as it, every field the wire reads equal, on the dialect; a message seated again as it
// was is neither written nor named again. `seated` becomes this request's texts of its fresh messages.
void write_wire_texts(std::span<const ProviderChatMessage> messages, std::string_view model_id,
                      const WireDialect& dialect, const std::unordered_set<const KeptWireText*>& held,
                      SeatedWireTexts& seated);

// How many times this thread has checked a kept text against its message (llm::wire_text_holds).
std::uint64_t wire_text_checks_on_this_thread();

}  // namespace quorvex::llm
