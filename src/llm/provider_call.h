#pragma once
// What every chat-completions call sends and where: the one-shot and the
// streaming call take these fields and add their own.

#include <optional>
#include <string>

#include "http/transfer_loop.h"
#include "runtime/cancellation.h"
#include "support/json.h"

namespace quorvex::llm {

struct ProviderCall {
  Json body;              // the built request body, sent unchanged
  std::string api_key;    // trimmed; sent as a bearer token when not blank
  std::string referer;    // sent to OpenRouter only
  std::string title;      // unused on the wire: the title headers carry the product name
  std::string thread_id;  // trimmed; sent to the house endpoint only
  runtime::CancellationToken cancel;
  // The full chat-completions URL of an endpoint; none: OpenRouter.
  std::optional<std::string> endpoint;
  // OpenRouter's chat-completions URL; none: the configured one.
  std::optional<std::string> openrouter_url;
  // The transfer loop that drives the exchange (held by the app); a call
  // without one fails at once.
  http::LoopClient transfers;
};

}  // namespace quorvex::llm
