#pragma once
// A short title for a new chat: the user's selected model names the chat in at most three words,
// from the chat's text, through one non-streaming call with the shared retry rule. The caller
// bounds the whole call with its own deadline.

#include <optional>
#include <string>
#include <string_view>

#include "http/transfer_loop.h"
#include "llm/provider_retry.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::llm {

inline constexpr std::string_view kTopicTitleSystemPrompt =
    "Name this chat in at most 3 words. Topic only. No quotes. No sentence.";
inline constexpr std::uint32_t kTopicTitleMaxTokens = 5000;

struct TopicTitleRequest {
  std::string text;       // the chat's text
  std::string thread_id;  // the body's session id and the call's thread id
  std::string api_key;
  std::string model_id;
  std::optional<std::string> endpoint;  // the endpoint's base URL; none: OpenRouter
  std::string referer;                  // the application's site address
  runtime::CancellationToken cancel;
  ProviderRetryPolicy retry;
  std::optional<std::string> openrouter_url;  // none: the configured OpenRouter URL
  http::LoopClient transfers;                 // drives the exchange
};

// The cleaned title (possibly empty: a blank text sends nothing, a reply without text or with a
// placeholder title gives ""), or none when the call failed or was cancelled.
runtime::Task<std::optional<std::string>> generate_topic_title(TopicTitleRequest request);

}  // namespace quorvex::llm
