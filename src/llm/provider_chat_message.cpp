#include "llm/provider_chat_message.h"

#include <utility>

namespace quorvex::llm {

ProviderChatMessage new_chat_message(std::string_view role, std::string_view content) {
  ProviderChatMessage message;
  message.role = std::string(role);
  message.content = std::string(content);
  return message;
}

ProviderChatMessage new_user_message(std::string content) {
  ProviderChatMessage message;
  message.role = "user";
  message.content = std::move(content);
  return message;
}

ProviderChatMessage new_tool_result_message(std::string_view tool_call_id, std::string content) {
  ProviderChatMessage message;
  message.role = "tool";
  message.content = std::move(content);
  message.tool_call_id = std::string(tool_call_id);
  return message;
}

ProviderChatMessage new_assistant_tool_calls_message(std::string content,
                                                     std::vector<ProviderToolCall> tool_calls) {
  ProviderChatMessage message;
  message.role = "assistant";
  message.content = std::move(content);
  message.tool_calls = std::move(tool_calls);
  return message;
}

ProviderChatMessage with_request_list(ProviderChatMessage message, std::vector<std::string> images) {
  if (!images.empty()) message.images = std::move(images);
  return message;
}

ProviderChatMessage with_message_metadata(ProviderChatMessage message, Json metadata) {
  message.metadata = std::move(metadata);
  return message;
}

namespace {

// The stored form keeps the wire's member order: id, type, function, signature.
OrderedJson stored_tool_call(const ProviderToolCall& call) {
  OrderedJson out = OrderedJson::object();
  out["id"] = call.id;
  out["type"] = call.type;
  OrderedJson function = OrderedJson::object();
  function["name"] = call.function.name;
  function["arguments"] = call.function.arguments;
  out["function"] = std::move(function);
  if (call.thought_signature) out["thought_signature"] = *call.thought_signature;
  return out;
}

}  // namespace

OrderedJson stored_chat_message_json(const ProviderChatMessage& message) {
  OrderedJson out = OrderedJson::object();
  out["role"] = message.role;
  out["content"] = message.content;
  if (message.cache_ephemeral) out["cache_ephemeral"] = true;
  if (message.tool_calls) {
    OrderedJson calls = OrderedJson::array();
    for (const ProviderToolCall& call : *message.tool_calls) calls.push_back(stored_tool_call(call));
    out["tool_calls"] = std::move(calls);
  }
  if (message.tool_call_id) out["tool_call_id"] = *message.tool_call_id;
  if (message.reasoning) out["reasoning"] = *message.reasoning;
  if (message.reasoning_details) out["reasoning_details"] = OrderedJson(*message.reasoning_details);
  return out;
}

Json tool_function_call_json(const ToolFunctionCall& function) {
  Json out = Json::object();
  out["name"] = function.name;
  out["arguments"] = function.arguments;
  return out;
}

Json tool_call_json(const ProviderToolCall& call) {
  Json out = Json::object();
  out["id"] = call.id;
  out["type"] = call.type;
  out["function"] = tool_function_call_json(call.function);
  if (call.thought_signature) out["thought_signature"] = *call.thought_signature;
  return out;
}

}  // namespace quorvex::llm
