#pragma once
// Chat-completions request bodies and their adaptation to the model and the
// endpoint.
//
// `openrouter_dialect` is true for OpenRouter and the house endpoint (callers
// compute it as uses_house_endpoint of the endpoint setting, per attempt):
// such bodies carry the routing object, the session id and the Anthropic
// reasoning defaults, and the model id goes through map_house_model_id. Any
// other endpoint gets a plain body. Every object keeps its keys sorted.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "http/http_client.h"
#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"
#include "records/request_trace_keys.h"
#include "support/json.h"

namespace quorvex::llm {

inline constexpr std::uint32_t kAnthropicDefaultMaxTokens = 32000;
inline constexpr std::string_view kForcedToolDescription = "Emit the result. No commentary.";

// Streaming body of chat turns and side agents. An empty tools list writes
// neither "tools" nor "tool_choice"; otherwise tool_choice defaults to "auto".
Json build_agent_chat_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                   std::span<const Json> tools, double temperature,
                                   const std::optional<Json>& tool_choice,
                                   const std::optional<Json>& provider_preferences,
                                   std::string_view session_id, bool openrouter_dialect);

// A streaming agent body written from its messages' kept wire texts (message_wire_text.h), so a
// conversation sent again costs only its new or changed messages: `head`, the texts of `sent` with a
// comma between each two, then `tail` are byte for byte the compact text of
// build_agent_chat_request_body's body for `messages` then `more` (ill-formed bytes replaced): the body
// goes out from those pieces (sent_body_pieces), never joined into one string the conversation's size.
// `record` is that body for the call's trace with each message given as the part id of its wire text,
// named once when the text was written, and kMessagesAsPartIds set (records/request_trace_keys.h). The
// texts themselves are in `sent`, in the order of the messages, shared with the messages' kept wire texts:
// the trace store takes them from there (add_sent_texts), so the record holds no second copy of them.
struct WrittenRequestBody {
  std::string head;  // up to and with the opening of the messages' list
  std::string tail;  // from the close of the messages' list on
  Json record;
  std::vector<std::shared_ptr<const KeptWireText>> sent;
};
WrittenRequestBody write_agent_chat_request(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                            std::span<const ProviderChatMessage> more, std::span<const Json> tools,
                                            double temperature, const std::optional<Json>& tool_choice,
                                            const std::optional<Json>& provider_preferences,
                                            std::string_view session_id, bool openrouter_dialect,
                                            KeptTexts texts = KeptTexts::check);

// Adds each text of `written.sent` under its part id, sharing it (a text already there stays).
void add_sent_texts(const WrittenRequestBody& written, SentMessageTexts& texts);

// The body's pieces in the order they are sent, keeping the head, the tail and the sent texts alive
// with them; `written`'s record is left as it is.
http::HttpBodyPieces sent_body_pieces(WrittenRequestBody written);

// Streaming body of a Roduzazed wake: "tools" always (even empty), tool_choice
// "required".
Json build_wake_chat_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                  std::span<const Json> tools, double temperature, std::string_view session_id,
                                  bool openrouter_dialect);

// build_wake_chat_request_body's body written as write_agent_chat_request writes an agent body: from the
// messages' kept wire texts, in pieces, with its record for the call.
WrittenRequestBody write_wake_chat_request(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                           std::span<const Json> tools, double temperature,
                                           std::string_view session_id, bool openrouter_dialect,
                                           KeptTexts texts = KeptTexts::check);

// Body of a structured side call that forces the one function tool `tool_name`
// with `parameters` as its schema.
Json build_tool_call_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                  std::string_view tool_name, const Json& parameters, double temperature,
                                  std::string_view session_id, bool openrouter_dialect, bool stream);

// Non-streaming body of a one-shot call; "max_tokens" only when given.
Json build_one_shot_request_body(std::string_view model_id, std::span<const ProviderChatMessage> messages,
                                 double temperature, std::optional<std::uint32_t> max_tokens,
                                 std::string_view session_id, bool openrouter_dialect);

// The finishing step of every body (also called on bodies built elsewhere).
Json apply_model_request_options(Json body, std::string_view session_id,
                                 const std::optional<Json>& provider_preferences, bool openrouter_dialect);

// OpenRouter's provider routing object for the preferences and model id.
Json apply_openrouter_provider_options(const std::optional<Json>& provider_preferences,
                                       std::string_view model_id);

// The id sent to OpenRouter / the house endpoint for a selected model id
// (trimmed; exact table match, else passed through).
std::string map_house_model_id(std::string_view model_id);

// The "model" value of a body: mapped on the OpenRouter dialect, else trimmed.
std::string request_model_id(std::string_view model_id, bool openrouter_dialect);

// Removes "tool_choice" for DeepSeek and Qwen models.
Json drop_tool_choice_for_model(Json body);
// Removes the OpenRouter-only keys and flattens text-only content arrays.
Json strip_openrouter_fields(Json body);
// The texts of a content array's parts, in order: a string part's text, an object part's string
// "text"; other parts and empty texts give nothing.
std::vector<std::string> content_part_texts(const Json& parts);
// Flattens one wire message's content array to its texts joined by line feeds when it holds no image.
void flatten_text_only_content(Json& message);

}  // namespace quorvex::llm
