#include "llm/message_serialisation.h"

#include <cstddef>

#include "llm/model_family.h"
#include "llm/tool_transport_strip.h"
#include "support/text.h"
#include "support/json_dump.h"
#include "support/json_value_check.h"

namespace quorvex::llm {
namespace {

constexpr std::size_t kMaxArgumentsDepth = 128;

std::string compact_text(const Json& value) {
  // Replacing ill-formed bytes keeps this from failing on a model's broken text.
  std::string text;
  append_json_dump(text, value);
  return text;
}

Json tool_call_wire_json(const ProviderToolCall& call) {
  Json object = Json::object();
  object["id"] = call.id;
  object["type"] = call.type;
  object["function"] = Json{{"name", call.function.name},
                            {"arguments", normalize_tool_call_arguments(call.function.arguments)}};
  if (call.thought_signature) {
    object["extra_content"] = Json{{"google", Json{{"thought_signature", *call.thought_signature}}}};
  }
  return object;
}

// The assistant's text goes back without the tool-call markup it may have
// written into it; other roles are sent as stored.
std::string wire_text(const ProviderChatMessage& message) {
  if (message.role == "assistant") return strip_tool_transport_markup(message.content);
  return message.content;
}

bool has_tool_calls(const ProviderChatMessage& message) {
  return message.tool_calls && !message.tool_calls->empty();
}

Json wire_content(const ProviderChatMessage& message, bool is_anthropic) {
  std::string text = wire_text(message);
  if (message.images) {
    Json parts = Json::array();
    parts.push_back(Json{{"type", "text"}, {"text", std::move(text)}});
    for (const std::string& url : *message.images) {
      parts.push_back(Json{{"type", "image_url"}, {"image_url", Json{{"url", url}}}});
    }
    return parts;
  }
  if (is_anthropic && message.cache_ephemeral) {
    return Json::array({Json{{"type", "text"},
                             {"text", std::move(text)},
                             {"cache_control", Json{{"type", "ephemeral"}}}}});
  }
  if (message.role == "assistant" && has_tool_calls(message) && trim_white_space(text).empty()) {
    return nullptr;
  }
  return text;
}

}  // namespace

std::string normalize_tool_call_arguments(std::string_view arguments) {
  const std::string_view text = trim_white_space(arguments);
  if (text.empty()) return "{}";
  if (is_one_json_value(text, kMaxArgumentsDepth)) return std::string(text);
  return compact_text(Json{{"raw", std::string(text)}});
}

void tool_call_to_json(std::span<const ProviderToolCall> calls, std::vector<Json>& out) {
  for (const ProviderToolCall& call : calls) out.push_back(tool_call_wire_json(call));
}

void chat_message_to_json(std::span<const ProviderChatMessage> messages, bool is_anthropic,
                          std::string_view model_id, std::vector<Json>& out) {
  for (const ProviderChatMessage& message : messages) {
    Json object = Json::object();
    object["role"] = message.role;
    object["content"] = wire_content(message, is_anthropic);
    if (has_tool_calls(message)) {
      std::vector<Json> calls;
      calls.reserve(message.tool_calls->size());
      tool_call_to_json(*message.tool_calls, calls);
      object["tool_calls"] = std::move(calls);
    }
    if (message.tool_call_id) object["tool_call_id"] = *message.tool_call_id;
    serialize_chat_message_for_model(object, message, model_id);
    out.push_back(std::move(object));
  }
}

std::vector<Json> serialize_messages_for_model(std::span<const ProviderChatMessage> messages,
                                               std::string_view model_id) {
  std::vector<Json> out;
  out.reserve(messages.size());
  chat_message_to_json(messages, is_anthropic_model(model_id), model_id, out);
  return out;
}

void serialize_chat_message_for_model(Json& object, const ProviderChatMessage& message,
                                      std::string_view model_id) {
  const ModelFamily family = model_family(model_id);
  if (family == ModelFamily::Other || message.role != "assistant") return;
  const std::string reasoning = message.reasoning.value_or("");
  switch (family) {
    case ModelFamily::Anthropic:
      if (has_tool_calls(message) && message.reasoning_details) {
        object["reasoning_details"] =
            filter_anthropic_reasoning_details(*message.reasoning_details).value_or(Json::array());
      }
      break;
    case ModelFamily::Gemini3:
      if (has_tool_calls(message) && message.reasoning_details) {
        object["reasoning_details"] = *message.reasoning_details;
      }
      break;
    case ModelFamily::DeepSeekGlm:
      object["reasoning_content"] = reasoning;
      break;
    case ModelFamily::OpenWeight:
      object["reasoning"] = reasoning;
      if (message.reasoning_details) object["reasoning_details"] = *message.reasoning_details;
      break;
    case ModelFamily::OpenAiMuse:
      if (message.reasoning_details) {
        object["reasoning_details"] = *message.reasoning_details;
      } else {
        object["reasoning"] = reasoning;
      }
      break;
    case ModelFamily::Other:
      break;
  }
}

std::optional<Json> filter_anthropic_reasoning_details(const Json& details) {
  if (!details.is_array()) return std::nullopt;
  Json kept = Json::array();
  for (const Json& entry : details) {
    if (std::optional<Json> entry_kept = keep_anthropic_reasoning_detail(entry)) {
      kept.push_back(std::move(*entry_kept));
    }
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::optional<Json> keep_anthropic_reasoning_detail(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto type = entry.find("type");
  if (type == entry.end() || !type->is_string() || type->get_ref<const std::string&>() != "reasoning.text") {
    return entry;
  }
  // A text block of another vendor's format is accepted as it is; Anthropic's
  // own (or an unnamed format) is accepted back only with its signature.
  const auto format = entry.find("format");
  if (format != entry.end() && format->is_string()) {
    const std::string& name = format->get_ref<const std::string&>();
    if (!name.empty() && name.find("anthropic") == std::string::npos) return entry;
  }
  const auto signature = entry.find("signature");
  if (signature != entry.end() && signature->is_string() &&
      !signature->get_ref<const std::string&>().empty()) {
    return entry;
  }
  return std::nullopt;
}

}  // namespace quorvex::llm
