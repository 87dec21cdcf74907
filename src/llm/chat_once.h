#pragma once
// The one-shot chat-completions call: sends a built request body (streaming
// off) and returns the provider's whole reply document, or an error text
// ("stopped" when the caller's token fired). It reads nothing out of the
// reply and never retries.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

struct ChatOnceRequest {
  Json body;
  std::string api_key;    // trimmed; sent as a bearer token when not blank
  std::string referer;    // sent to OpenRouter only
  std::string title;      // unused on the wire: the title headers carry the product name
  std::string thread_id;  // trimmed; sent to the house endpoint only
  runtime::CancellationToken cancel;
  // The full chat-completions URL of an endpoint; none: OpenRouter.
  std::optional<std::string> endpoint_url;
  // OpenRouter's chat-completions URL; none: the configured one.
  std::optional<std::string> openrouter_url;
};

boost::asio::awaitable<Result<Json>> openrouter_chat_once(ChatOnceRequest request);

// The same call with its inputs in the usual order.
boost::asio::awaitable<Result<Json>> openrouter_chat_once(Json body, std::string api_key, std::string referer,
                                                          std::string title, std::string thread_id,
                                                          runtime::CancellationToken cancel,
                                                          std::optional<std::string> endpoint_url);

}  // namespace quorvex::llm
