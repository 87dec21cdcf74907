#include "llm/request_body.h"

#include <array>
#include <utility>
#include <vector>

#include "llm/message_serialisation.h"
#include "llm/message_wire_text.h"
#include "llm/model_family.h"
#include "records/request_trace_keys.h"
#include "support/text.h"
#include "support/json_dump.h"

namespace quorvex::llm {
namespace {

struct HouseModelEntry {
  std::string_view selected;
  std::string_view sent;
};

constexpr std::array<HouseModelEntry, 13> kHouseModels{{
    {"qwen/qwen3.8-max", "qwen/qwen3.8-max-0902"},
    {"stealth/ox-alpha", "z-ai/glm-5.3-flash"},
    {"gemini-3.6-flash", "google/gemini-3.8-flash"},
    {"gemini-3.7-flash", "google/gemini-3.8-flash"},
    {"gemini-3.5-flash-lite", "google/gemini-3.8-flash"},
    {"google/gemini-3.6-flash", "google/gemini-3.8-flash"},
    {"google/gemini-3.7-flash", "google/gemini-3.8-flash"},
    {"google/gemini-3.5-flash-lite", "google/gemini-3.8-flash"},
    {"meta/muse-spark-1.2", "meta/muse-spark-1.3"},
    {"meta/muse-spark-1.2-contributor", "meta/muse-spark-1.3-contributor"},
    {"anthropic/claude-opus-5", "anthropic/claude-opus-5.5"},
    {"anthropic/claude-sonnet-5", "anthropic/claude-sonnet-5.5"},
    {"deepseek/deepseek-v4-pro", "deepseek/deepseek-v4-pro-0813"},
}};

constexpr std::string_view kAvoidedProvider = "coreweave";
constexpr std::string_view kUnquantizedPrefix = "poolside/";

bool is_non_empty_array(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_array() && !it->empty();
}

std::string body_model(const Json& body) {
  const auto it = body.find("model");
  if (it == body.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

std::string compact_member_text(const Json& value) {
  std::string text;
  append_json_dump(text, value);
  return text;
}

bool is_positive_integer(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() > 0;
  if (value.is_number_integer()) return value.get<std::int64_t>() > 0;
  return false;
}

// Model, messages and temperature, the common start of every body. The
// messages follow the selected id even when another id is sent.
Json body_start(std::string_view model_id, std::span<const ProviderChatMessage> messages, double temperature,
                bool openrouter_dialect) {
  Json body = Json::object();
  body["model"] = request_model_id(model_id, openrouter_dialect);
  std::vector<Json> wire;
  wire.reserve(messages.size());
  chat_message_to_json(messages, is_anthropic_model(model_id), model_id, wire);
  body["messages"] = std::move(wire);
  body["temperature"] = finite_number(temperature);
  return body;
}

void set_streaming(Json& body, bool stream) {
  body["stream"] = stream;
  if (stream) body["stream_options"] = Json{{"include_usage", true}};
}

Json tools_array(std::span<const Json> tools) {
  Json array = Json::array();
  for (const Json& tool : tools) array.push_back(tool);
  return array;
}

// The texts of a content array, or nothing when it holds an image part.
std::optional<std::string> flattened_text(const Json& parts) {
  for (const Json& part : parts) {
    if (part.is_object()) {
      const auto type = part.find("type");
      if (type != part.end() && type->is_string() && type->get_ref<const std::string&>() == "image_url") {
        return std::nullopt;
      }
    }
  }
  std::string text;
  for (const std::string& piece : content_part_texts(parts)) {
    if (!text.empty()) text += '\n';
    text += piece;
  }
  return text;
}

}  // namespace

Json build_agent_chat_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                   std::span<const Json> tools, double temperature,
                                   const std::optional<Json>& tool_choice,
                                   const std::optional<Json>& provider_preferences,
                                   std::string_view session_id, bool openrouter_dialect) {
  Json body = body_start(model_id, messages, temperature, openrouter_dialect);
  set_streaming(body, true);
  if (!tools.empty()) {
    body["tools"] = tools_array(tools);
    body["tool_choice"] = tool_choice.value_or(Json("auto"));
  }
  return apply_model_request_options(std::move(body), session_id, provider_preferences, openrouter_dialect);
}

Json build_wake_chat_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                  std::span<const Json> tools, double temperature, std::string_view session_id,
                                  bool openrouter_dialect) {
  Json body = body_start(model_id, messages, temperature, openrouter_dialect);
  set_streaming(body, true);
  body["tools"] = tools_array(tools);
  body["tool_choice"] = "required";
  return apply_model_request_options(std::move(body), session_id, std::nullopt, openrouter_dialect);
}

Json build_tool_call_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                  std::string_view tool_name, const Json& parameters, double temperature,
                                  std::string_view session_id, bool openrouter_dialect, bool stream) {
  Json body = body_start(model_id, messages, temperature, openrouter_dialect);
  set_streaming(body, stream);
  const std::string name(tool_name);
  body["tools"] = Json::array({Json{
      {"type", "function"},
      {"function",
       Json{{"name", name}, {"description", std::string(kForcedToolDescription)}, {"parameters", parameters}}},
  }});
  body["tool_choice"] = Json{{"type", "function"}, {"function", Json{{"name", name}}}};
  return apply_model_request_options(std::move(body), session_id, std::nullopt, openrouter_dialect);
}

Json build_one_shot_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                 double temperature, std::optional<std::uint32_t> max_tokens,
                                 std::string_view session_id, bool openrouter_dialect) {
  Json body = Json::object();
  body["model"] = request_model_id(model_id, openrouter_dialect);
  body["messages"] = serialize_messages_for_model(messages, model_id);
  body["stream"] = false;
  body["temperature"] = finite_number(temperature);
  if (max_tokens) body["max_tokens"] = *max_tokens;
  return apply_model_request_options(std::move(body), session_id, std::nullopt, openrouter_dialect);
}

Json apply_model_request_options(Json body, std::string_view session_id,
                                 const std::optional<Json>& provider_preferences, bool openrouter_dialect) {
  const std::string_view session = trim_white_space(session_id);
  if (!session.empty() && body.is_object()) body["session_id"] = std::string(session);
  std::string model;
  if (body.is_object()) {
    model = body_model(body);
    body["provider"] = apply_openrouter_provider_options(provider_preferences, model);
  }
  if (!openrouter_dialect) return strip_openrouter_fields(drop_tool_choice_for_model(std::move(body)));

  if (is_anthropic_model(model) && body.is_object()) {
    const auto reasoning = body.find("reasoning");
    if (reasoning == body.end() || !reasoning->is_object() || reasoning->empty()) {
      body["reasoning"] = Json{{"effort", "high"}};
    }
    const auto max_tokens = body.find("max_tokens");
    if (max_tokens == body.end() || !is_positive_integer(*max_tokens)) {
      body["max_tokens"] = kAnthropicDefaultMaxTokens;
    }
  }
  return drop_tool_choice_for_model(std::move(body));
}

Json apply_openrouter_provider_options(const std::optional<Json>& provider_preferences,
                                       std::string_view model_id) {
  Json routing = Json::object();
  if (provider_preferences && provider_preferences->is_object()) {
    const Json& preferences = *provider_preferences;
    if (is_non_empty_array(preferences, "only")) routing["only"] = preferences.at("only");
    if (is_non_empty_array(preferences, "ignore")) routing["ignore"] = preferences.at("ignore");
    const auto fallbacks = preferences.find("allow_fallbacks");
    if (fallbacks != preferences.end() && *fallbacks == Json(false)) routing["allow_fallbacks"] = false;
    const auto require = preferences.find("require_parameters");
    if (require != preferences.end()) routing["require_parameters"] = *require;
    const auto sort = preferences.find("sort");
    if (sort != preferences.end() && sort->is_string() &&
        (*sort == Json("throughput") || *sort == Json("latency"))) {
      routing["sort"] = *sort;
    }
  }

  Json ignore = routing.contains("ignore") ? routing["ignore"] : Json::array();
  bool avoided = false;
  for (const Json& entry : ignore) {
    if (entry.is_string() && ascii_lower(entry.get_ref<const std::string&>()) == kAvoidedProvider) {
      avoided = true;
      break;
    }
  }
  if (!avoided) ignore.push_back(std::string(kAvoidedProvider));
  routing["ignore"] = std::move(ignore);

  if (!ascii_lower(trim_white_space(model_id)).starts_with(kUnquantizedPrefix)) {
    routing["quantizations"] = Json::array({"fp8", "fp16", "bf16", "fp32", "unknown"});
  }
  return routing;
}

std::string map_house_model_id(std::string_view model_id) {
  const std::string_view id = trim_white_space(model_id);
  for (const HouseModelEntry& entry : kHouseModels) {
    if (entry.selected == id) return std::string(entry.sent);
  }
  return std::string(id);
}

std::string request_model_id(std::string_view model_id, bool openrouter_dialect) {
  if (openrouter_dialect) return map_house_model_id(model_id);
  return std::string(trim_white_space(model_id));
}

Json drop_tool_choice_for_model(Json body) {
  if (!body.is_object()) return body;
  const std::string model = body_model(body);
  if (is_deepseek_model(model) || is_qwen_model(model)) body.erase("tool_choice");
  return body;
}

Json strip_openrouter_fields(Json body) {
  if (!body.is_object()) return body;
  body.erase("provider");
  body.erase("session_id");
  body.erase("plugins");
  const auto messages = body.find("messages");
  if (messages == body.end() || !messages->is_array()) return body;
  for (Json& message : *messages) flatten_text_only_content(message);
  return body;
}

std::vector<std::string> content_part_texts(const Json& parts) {
  std::vector<std::string> texts;
  if (!parts.is_array()) return texts;
  for (const Json& part : parts) {
    const Json* text = &part;
    if (part.is_object()) {
      const auto inner = part.find("text");
      text = inner != part.end() ? &*inner : nullptr;
    }
    if (text != nullptr && text->is_string() && !text->get_ref<const std::string&>().empty()) {
      texts.push_back(text->get_ref<const std::string&>());
    }
  }
  return texts;
}

void flatten_text_only_content(Json& message) {
  if (!message.is_object()) return;
  const auto content = message.find("content");
  if (content == message.end() || !content->is_array()) return;
  if (std::optional<std::string> text = flattened_text(*content)) *content = std::move(*text);
}

namespace {

// The body around its messages: `record` is the body its builder made without messages, whose members are
// written in its order, the messages' kept wire texts between them.
WrittenRequestBody written_around_messages(Json record, std::string_view model_id,
                                           std::span<const ProviderChatMessage> messages,
                                           std::span<const ProviderChatMessage> more, bool openrouter_dialect,
                                           KeptTexts texts) {
  WrittenRequestBody written;
  written.record = std::move(record);
  const WireDialect dialect = wire_dialect(model_id, openrouter_dialect);
  Json part_ids = Json::array();
  written.sent.reserve(messages.size() + more.size());
  part_ids.get_ref<Json::array_t&>().reserve(messages.size() + more.size());
  // `texts` speaks for `messages`; the messages after them are checked.
  for (std::span<const ProviderChatMessage> part : {messages, more}) {
    const KeptTexts held = part.data() == messages.data() ? texts : KeptTexts::check;
    for (const ProviderChatMessage& message : part) {
      const KeptWireText& kept = kept_wire_text(message, model_id, dialect, held);
      written.sent.push_back(message.kept_wire);
      part_ids.push_back(std::string_view(kept.part_id));
    }
  }
  // The members before "messages" go in the head, those after it in the tail, each in the record's order.
  std::string* into = &written.head;
  into->reserve(64);
  *into += '{';
  bool first = true;
  for (auto it = written.record.begin(); it != written.record.end(); ++it) {
    if (!first) *into += ',';
    first = false;
    if (it.key() != "messages") {
      *into += compact_member_text(Json(it.key()));
      *into += ':';
      *into += compact_member_text(*it);
      continue;
    }
    *into += "\"messages\":[";
    into = &written.tail;
    *into += ']';
  }
  *into += '}';
  written.record["messages"] = std::move(part_ids);
  written.record[kMessagesAsPartIds] = true;
  return written;
}

}  // namespace

WrittenRequestBody write_agent_chat_request(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                            std::span<const ProviderChatMessage> more, std::span<const Json> tools,
                                            double temperature, const std::optional<Json>& tool_choice,
                                            const std::optional<Json>& provider_preferences,
                                            std::string_view session_id, bool openrouter_dialect,
                                            KeptTexts texts) {
  // Everything but the messages comes from the body's own builder.
  Json record = build_agent_chat_request_body(model_id, {}, tools, temperature, tool_choice, provider_preferences,
                                              session_id, openrouter_dialect);
  return written_around_messages(std::move(record), model_id, messages, more, openrouter_dialect, texts);
}

WrittenRequestBody write_wake_chat_request(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                           std::span<const Json> tools, double temperature,
                                           std::string_view session_id, bool openrouter_dialect, KeptTexts texts) {
  Json record = build_wake_chat_request_body(model_id, {}, tools, temperature, session_id, openrouter_dialect);
  return written_around_messages(std::move(record), model_id, messages, {}, openrouter_dialect, texts);
}

namespace {

// What a body's pieces point into, kept until its exchange ends.
struct SentBodyTexts {
  std::string head;
  std::string tail;
  std::vector<std::shared_ptr<const KeptWireText>> sent;
};

}  // namespace

http::HttpBodyPieces sent_body_pieces(WrittenRequestBody written) {
  auto texts = std::make_shared<SentBodyTexts>(
      SentBodyTexts{std::move(written.head), std::move(written.tail), std::move(written.sent)});
  http::HttpBodyPieces body;
  body.pieces.reserve(2 * texts->sent.size() + 2);
  body.pieces.push_back(texts->head);
  bool first = true;
  for (const std::shared_ptr<const KeptWireText>& kept : texts->sent) {
    if (!first) body.pieces.push_back(",");
    first = false;
    body.pieces.push_back(std::string_view(kept->text));
  }
  body.pieces.push_back(texts->tail);
  body.keep = std::move(texts);
  return body;
}

void add_sent_texts(const WrittenRequestBody& written, SentMessageTexts& texts) {
  for (const std::shared_ptr<const KeptWireText>& kept : written.sent) {
    if (texts.contains(std::string_view(kept->part_id))) continue;
    texts.emplace(std::string(kept->part_id), std::shared_ptr<const std::pmr::string>(kept, &kept->text));
  }
}

}  // namespace quorvex::llm
