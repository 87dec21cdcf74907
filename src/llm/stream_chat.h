#pragma once
// The one streaming chat-completions call: sends a built request body to
// OpenRouter or to an OpenAI-compatible endpoint, hands the growing reply to
// the caller's delta sink in stream order, and returns the completion or an
// error text ("stopped" when the caller's token fired). It never retries.
//
//   auto result = co_await openrouter_stream_chat(body, key, model, referer, title,
//                                                 thread_id, token, sink, endpoint_url);

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "llm/stream_chunk_parser.h"
#include "llm/stream_delta.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

inline constexpr std::chrono::milliseconds kStreamIdleTimeout{30'000};

struct StreamChatRequest {
  Json body;              // sent unchanged; a copy comes back in the result
  std::string api_key;    // trimmed; sent as a bearer token when not blank
  std::string model;      // the completion's model unless the stream names another
  std::string referer;    // sent to OpenRouter only
  std::string title;      // unused on the wire: the title headers carry the product name
  std::string thread_id;  // trimmed; sent to the house endpoint only
  runtime::CancellationToken cancel;
  StreamDeltaSink sink;   // may be empty
  // The full chat-completions URL of an endpoint; none: OpenRouter.
  std::optional<std::string> endpoint;

  // Time allowed until the model produces something; none: the endpoint's
  // provider start time-out.
  std::optional<std::chrono::milliseconds> start_timeout;
  // Longest silence once the model has produced something.
  std::chrono::milliseconds idle_timeout = kStreamIdleTimeout;
  // OpenRouter's chat-completions URL; none: the configured one.
  std::optional<std::string> openrouter_url;
  StreamParserLimits limits;
};

boost::asio::awaitable<Result<StreamedCompletion>> openrouter_stream_chat(StreamChatRequest request);

// The same call with its inputs in the usual order.
boost::asio::awaitable<Result<StreamedCompletion>> openrouter_stream_chat(
    Json body, std::string api_key, std::string model, std::string referer, std::string title,
    std::string thread_id, runtime::CancellationToken cancel, StreamDeltaSink sink,
    std::optional<std::string> endpoint);

// "vantor.provider_start_timeout:<label> did not start a response within <seconds>s."
std::string provider_start_timeout_text(std::string_view label, std::chrono::milliseconds timeout);
// "vantor.stream_idle_timeout:<label> stream stalled after <seconds>s without data."
std::string stream_idle_timeout_text(std::string_view label, std::chrono::milliseconds timeout);

}  // namespace quorvex::llm
