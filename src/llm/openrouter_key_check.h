#pragma once
// Asking OpenRouter about a key before the window keeps it (blocking: run it on the blocking pool):
// GET "/key" beside the configured chat-completions address (QUORVEX_OPENROUTER_URL, by default
// https://openrouter.ai/api/v1/key), with the key as the bearer credential of this one request. The
// key is never kept, logged or put into an error text (a reply quoting it back is masked).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

// The time allowed for OpenRouter's answer to the key check.
inline constexpr std::chrono::milliseconds kOpenRouterKeyCheckTimeout{20'000};

// "/key" in place of the address's "/chat/completions" (else after it, trailing slashes dropped).
std::string openrouter_key_url(std::string_view chat_completions_url);

// What the window reads of a key's details: OpenRouter's `data` object, which holds its label or the id
// of its maker (or both) beside keys of OpenRouter's own (its limits and usage), passed on as they came.
struct OpenRouterKeyDetails {
  std::optional<std::string> label;
  std::optional<std::string> creator_user_id;
};
const records::RecordDescription<OpenRouterKeyDetails>& describe(records::Tag<OpenRouterKeyDetails>);

// The key's details (OpenRouter's `data` object, with its `label`); else what failed: a transport
// failure with its class ("vantor.provider_connect:…", "vantor.provider_timeout:…"), OpenRouter's
// own message for a refused key, "OpenRouter rejected this key (<status>)." when it gives none, or
// "OpenRouter did not return key details for this key.".
Result<Json> check_openrouter_key(std::string_view key, std::string_view chat_completions_url);

}  // namespace quorvex::llm
