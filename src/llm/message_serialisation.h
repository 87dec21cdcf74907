#pragma once
// The wire form of a conversation: one chat-completions message object per
// ProviderChatMessage, with the reasoning fields the model's family takes
// back and the cache mark for Anthropic models.
//
// The stored form of a message (chat_message_to_json of one message, in
// provider_chat_message.h) is a different thing: it keeps fields the wire
// never carries and writes no content parts.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"

namespace quorvex::llm {

// The arguments text of a tool call as sent: "{}" when blank, the trimmed
// text when it is exactly one JSON value, else {"raw": trimmed text}.
std::string normalize_tool_call_arguments(std::string_view arguments);

// Appends the wire form of each call: "id", "type", "function" {"arguments",
// "name"} and, only when a signature is held, "extra_content" {"google":
// {"thought_signature"}}.
void tool_call_to_json(std::span<const ProviderToolCall> calls, std::vector<Json>& out);

// Appends one wire message object per message, in order. `is_anthropic` asks
// for the cache mark on messages flagged cache_ephemeral.
void chat_message_to_json(std::span<const ProviderChatMessage> messages, bool is_anthropic,
                          std::string_view model_id, std::vector<Json>& out);

// The whole list for one model: one object per message, same order.
std::vector<Json> serialize_messages_for_model(std::span<const ProviderChatMessage> messages,
                                               std::string_view model_id);

// Adds to an already written message object the reasoning keys that the
// model's family takes back (assistant messages only); replaces existing keys.
void serialize_chat_message_for_model(Json& object, const ProviderChatMessage& message,
                                      std::string_view model_id);

// The reasoning detail blocks an Anthropic model accepts back; nothing when
// the value is not an array or no entry is left.
std::optional<Json> filter_anthropic_reasoning_details(const Json& details);
std::optional<Json> keep_anthropic_reasoning_detail(const Json& entry);

}  // namespace quorvex::llm
