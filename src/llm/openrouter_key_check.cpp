#include "llm/openrouter_key_check.h"

#include <optional>
#include <utility>

#include "http/http_client.h"
#include "llm/provider_errors.h"
#include "llm/provider_reply_limits.h"
#include "llm/provider_settings.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

constexpr std::string_view kKeySuffix = "/key";
constexpr std::string_view kNoKeyDetails = "OpenRouter did not return key details for this key.";

std::optional<Json> json_of(const std::string& body) {
  Result<Json> parsed = parse_json(body);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

// OpenRouter's own words for a refusal: `error.message`, else `message`.
std::optional<std::string> refusal_text(const std::optional<Json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  for (const Json* holder : {body->contains("error") ? &(*body)["error"] : nullptr, &*body}) {
    if (holder == nullptr || !holder->is_object()) continue;
    const auto message = holder->find("message");
    if (message != holder->end() && message->is_string() && !is_blank(message->get_ref<const std::string&>())) {
      return trimmed(message->get_ref<const std::string&>());
    }
  }
  return std::nullopt;
}

Result<Json> check_unmasked(std::string_view key, std::string_view chat_completions_url) {
  http::HttpRequest request;
  request.method = "GET";
  request.url = openrouter_key_url(chat_completions_url);
  request.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + std::string(key)}};
  request.timeout = kOpenRouterKeyCheckTimeout;
  request.max_body_bytes = kMaxProviderErrorBodyBytes;
  request.max_error_body_bytes = kMaxProviderErrorBodyBytes;
  http::HttpOutcome outcome = http::HttpClient().perform(request);
  if (!outcome.ok()) return Err(describe_provider_request_error(*outcome.failure));
  const http::HttpResponse& response = outcome.response;
  const std::optional<Json> body = json_of(response.body);
  if (response.status < 200 || response.status > 299) {
    if (auto text = refusal_text(body)) return Err(std::move(*text));
    return Err("OpenRouter rejected this key (" + std::to_string(response.status) + ").");
  }
  if (!body || !body->is_object() || !body->contains("data") || !(*body)["data"].is_object()) {
    return Err(std::string(kNoKeyDetails));
  }
  const Json& data = (*body)["data"];
  if (!data.contains("label") && !data.contains("creator_user_id")) return Err(std::string(kNoKeyDetails));
  return data;
}

}  // namespace

const records::RecordDescription<OpenRouterKeyDetails>& describe(records::Tag<OpenRouterKeyDetails>) {
  using R = OpenRouterKeyDetails;
  static const auto description = records::RecordDescription<R>("OpenRouterKeyDetails")
                                      .optional("label", &R::label)
                                      .optional("creator_user_id", &R::creator_user_id);
  return description;
}

std::string openrouter_key_url(std::string_view chat_completions_url) {
  std::string_view url = trim_white_space(chat_completions_url);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  if (ascii_lower(url).ends_with(kChatCompletionsSuffix)) url.remove_suffix(kChatCompletionsSuffix.size());
  return std::string(url) + std::string(kKeySuffix);
}

Result<Json> check_openrouter_key(std::string_view key, std::string_view chat_completions_url) {
  const std::string credential = trimmed(key);
  Result<Json> checked = check_unmasked(credential, chat_completions_url);
  if (!checked.ok()) return Err(mask_request_credentials(checked.error(), credential));
  return checked;
}

}  // namespace quorvex::llm
