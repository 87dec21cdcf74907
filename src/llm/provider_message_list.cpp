#include "llm/provider_message_list.h"

#include "llm/message_serialisation.h"
#include "llm/model_family.h"

namespace quorvex::llm {

std::vector<Json> provider_messages_with_cache_control(std::span<const ProviderChatMessage> messages,
                                                       std::string_view model_id) {
  std::vector<Json> out;
  out.reserve(messages.size());
  for (const ProviderChatMessage& message : messages) {
    Json object = Json::object();
    object["role"] = message.role;
    if (message.cache_ephemeral && is_anthropic_model(model_id)) {
      object["content"] = Json::array(
          {Json{{"type", "text"}, {"text", message.content}, {"cache_control", Json{{"type", "ephemeral"}}}}});
    } else {
      object["content"] = message.content;
    }
    if (message.tool_calls && !message.tool_calls->empty()) {
      Json calls = Json::array();
      for (const ProviderToolCall& call : *message.tool_calls) calls.push_back(tool_call_json(call));
      object["tool_calls"] = std::move(calls);
    }
    if (message.tool_call_id) object["tool_call_id"] = *message.tool_call_id;
    serialize_chat_message_for_model(object, message, model_id);
    out.push_back(std::move(object));
  }
  return out;
}

std::vector<Json> trace_messages_json(std::span<const ProviderChatMessage> messages) {
  std::vector<Json> out;
  out.reserve(messages.size());
  for (const ProviderChatMessage& message : messages) {
    out.push_back(Json{{"content", message.content}, {"role", message.role}});
  }
  return out;
}

}  // namespace quorvex::llm
