#pragma once
// The one streaming chat-completions call: sends a built request body to
// OpenRouter or to an OpenAI-compatible endpoint, hands the growing reply to
// the caller's delta sink in stream order, and returns the completion or an
// error text ("stopped" when the caller's token fired). It never retries.
// The stream may be long; what waits unread is bounded (the transfer's queue
// and one unfinished line, StreamParserLimits), and so are the text the reply
// gathers (StreamParserLimits::max_reply_bytes) and the time it runs
// (reply_time_limit): past either the call ends with the limit's text. The
// request's credentials are masked in the error text.
//
//   StreamChatRequest request;
//   request.body = body;
//   request.api_key = key;
//   request.model = model;
//   request.sink = sink;
//   auto result = co_await openrouter_stream_chat(std::move(request));

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "http/http_client.h"
#include "llm/provider_call.h"
#include "llm/stream_chunk_parser.h"
#include "llm/stream_delta.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

inline constexpr std::chrono::milliseconds kStreamIdleTimeout{30'000};

// The body comes back in the completion.
struct StreamChatRequest : ProviderCall {
  // When it holds pieces, the text sent; `body` then goes back in the completion only (the caller's
  // record of it).
  http::HttpBodyPieces body_pieces;
  std::string model;     // the completion's model unless the stream names another
  StreamDeltaSink sink;  // may be empty

  // Time allowed until the model produces something; none: the endpoint's
  // provider start time-out.
  std::optional<std::chrono::milliseconds> start_timeout;
  // Longest silence once the model has produced something.
  std::chrono::milliseconds idle_timeout = kStreamIdleTimeout;
  // Longest run of the whole call, from the request to the stream's end.
  std::chrono::milliseconds reply_time_limit = kMaxStreamedReplyTime;
  StreamParserLimits limits;
};

boost::asio::awaitable<Result<StreamedCompletion>> openrouter_stream_chat(StreamChatRequest request);


// "vantor.provider_start_timeout:<label> did not start a response within <seconds>s."
std::string provider_start_timeout_text(std::string_view label, std::chrono::milliseconds timeout);
// "vantor.stream_idle_timeout:<label> stream stalled after <seconds>s without data."
std::string stream_idle_timeout_text(std::string_view label, std::chrono::milliseconds timeout);

}  // namespace quorvex::llm
