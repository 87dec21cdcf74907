#pragma once
// A message's wire text written straight from its fields in one pass, each string field's place noted as it
// is written: byte for byte the compact dump of the message object chat_message_to_json makes for the
// dialect, without building that object, copying the call's arguments into it or looking the fields up in
// the written text afterwards. Messages whose content the wire sends as a list of parts (images, Anthropic's
// cache mark) are left to the object's writer.

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"

namespace quorvex::llm {

struct WrittenWireText {
  std::string text;
  std::pmr::string held;   // the own copies of the fields the text does not hold as they are
  KeptWireSource source;   // its lists made in the memory `held` is made in
  // The characters of the calls' stored form as JSON text (tool_call_json of each, in a list), counted while
  // writing: none when the message has no calls or a call's text is not written as it stands.
  std::optional<std::uint64_t> calls_characters;
};

// The message's wire text for `model_id` on the dialect with its fields' places; none for a message whose
// content goes as a list of parts.
std::optional<WrittenWireText> write_message_wire_text(const ProviderChatMessage& message, std::string_view model_id,
                                                       const WireDialect& dialect, std::pmr::memory_resource* memory);

}  // namespace quorvex::llm
