#pragma once
// The one-shot chat-completions call: sends a built request body (streaming
// off) and returns the provider's whole reply document, or an error text
// ("stopped" when the caller's token fired). It reads nothing out of the
// reply and never retries. The reply is bounded (kMaxProviderReplyBytes, an
// error body kMaxProviderErrorBodyBytes), and the request's credentials are
// masked in the error text.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "llm/provider_call.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

struct ChatOnceRequest : ProviderCall {};

boost::asio::awaitable<Result<Json>> openrouter_chat_once(ChatOnceRequest request);

}  // namespace quorvex::llm
