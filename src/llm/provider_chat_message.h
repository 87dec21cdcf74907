#pragma once
// The one message record of every conversation with a language model, and
// its tool-call record.
//
// Absent and empty are different: an assistant message with an empty
// tool-call list is not the same as one without a list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::llm {

struct ToolFunctionCall {
  std::string name;
  std::string arguments;  // the model's JSON text, kept unparsed
};

struct ProviderToolCall {
  std::string id;
  std::string type = "function";
  ToolFunctionCall function;
  std::optional<std::string> thought_signature;  // sent back unchanged
  // Set on calls recovered from the model's text rather than sent as
  // structured calls; such calls take the same approval path as any other.
  bool recovered_from_text = false;
};

struct KeptWireText;  // message_wire_text.h

struct ProviderChatMessage {
  std::string role;  // "system", "user", "assistant" or "tool"
  std::string content;
  bool cache_ephemeral = false;
  std::optional<std::vector<ProviderToolCall>> tool_calls;
  std::optional<std::string> tool_call_id;
  std::optional<std::string> reasoning;
  std::optional<Json> reasoning_details;
  std::optional<std::vector<std::string>> images;
  std::optional<Json> metadata;              // kept in the process, never sent
  std::optional<std::uint8_t> context_slot;  // kept in the process, never sent
  // The last wire text written of this message and what it was written from; copies share it, and it is
  // used again only while the message still reads as it did (message_wire_text.h).
  mutable std::shared_ptr<const KeptWireText> kept_wire;
};

ProviderChatMessage new_chat_message(std::string_view role, std::string_view content);
ProviderChatMessage new_user_message(std::string content);
ProviderChatMessage new_tool_result_message(std::string_view tool_call_id, std::string content);
ProviderChatMessage new_assistant_tool_calls_message(std::string content,
                                                     std::vector<ProviderToolCall> tool_calls);

// An empty list leaves the message's images as they were; a non-empty one
// replaces them.
ProviderChatMessage with_request_list(ProviderChatMessage message, std::vector<std::string> images);
ProviderChatMessage with_message_metadata(ProviderChatMessage message, Json metadata);

// The stored form of a message: role, content, then the optional members in
// that order, each only when present.
OrderedJson stored_chat_message_json(const ProviderChatMessage& message);

// {"arguments", "name"} of a call's function part (keys in byte order).
Json tool_function_call_json(const ToolFunctionCall& function);
// The stored form of a tool call: id, type, function and, only when present,
// thought_signature (keys in byte order). Requests write calls through
// message_serialisation.h instead.
Json tool_call_json(const ProviderToolCall& call);

}  // namespace quorvex::llm
