#pragma once
// Message lists kept beside a turn's outcome and in side-call traces (not
// the request that goes on the wire, see message_serialisation.h).

#include <span>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"

namespace quorvex::llm {

// One object per message: "role", "content" (one cached text part for a
// flagged message to an Anthropic model), "tool_calls" in their stored form
// when the list is not empty, "tool_call_id" when held, and the family's
// reasoning keys.
std::vector<Json> provider_messages_with_cache_control(std::span<const ProviderChatMessage> messages,
                                                       std::string_view model_id);

// {"content", "role"} per message, content always plain.
std::vector<Json> trace_messages_json(std::span<const ProviderChatMessage> messages);

}  // namespace quorvex::llm
