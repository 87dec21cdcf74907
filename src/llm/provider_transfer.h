#pragma once
// One model-provider HTTP exchange driven by the HTTP client's transfer loop
// (http::TransferLoop), seen by the calling task as a queue of events (head,
// body, failure, end).
//
//   ProviderTransfer transfer(loop_client, std::move(request));
//   auto waited = co_await transfer.next(cancel, deadline);
//
// The body pieces of one of libcurl's reads (one HTTP chunk each, say) make
// one event, pieces that arrive while the task is busy are joined into it,
// and the loop wakes the task only when it waits, at the end of a read: a
// stream of many small pieces costs one hand-off per wait and per read, not
// one per piece, and the last piece of a read is passed on at once. A task that falls
// behind pauses the exchange (the connection's flow control then holds the
// provider back) rather than piling up its body; taking events resumes it.
// A wait arms one timer and throws nothing. Dropping the transfer cancels the
// exchange; the loop removes it promptly.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "http/http_client.h"
#include "http/transfer_loop.h"
#include "llm/provider_reply_limits.h"
#include "runtime/cancellation.h"
#include "support/result.h"

namespace quorvex::llm {

struct TransferEvent {
  enum class Kind { head, chunk, failure, end };
  Kind kind = Kind::end;
  int status = 0;         // head
  std::string data;       // chunk
  http::HttpFailure failure;  // failure
};

// What a wait on the transfer gave. Neither an event nor a time-out: the
// exchange is over, or the caller's token fired (the caller tests it first).
struct TransferWait {
  bool timed_out = false;
  std::optional<TransferEvent> event;
};

class ProviderTransfer {
 public:
  // Starts the exchange on `loop` at once. The request's body sink, head sink
  // and cancellation token are the transfer's own. While `max_queued_bytes`
  // of body wait unread, the exchange waits for the task to take them.
  ProviderTransfer(const http::LoopClient& loop, http::HttpRequest request,
                   std::size_t max_queued_bytes = kMaxQueuedReplyBytes);
  ~ProviderTransfer();
  ProviderTransfer(const ProviderTransfer&) = delete;
  ProviderTransfer& operator=(const ProviderTransfer&) = delete;

  // The next event, waiting at most until `deadline` (none: no limit) and
  // ending the wait when `cancel` fires. A deadline that has passed wins over
  // a ready event. Pass the same token to every wait of one transfer.
  boost::asio::awaitable<TransferWait> next(const runtime::CancellationToken& cancel,
                                            std::optional<std::chrono::steady_clock::time_point> deadline);

  // Hands back the text of a body event the caller has read, so that the
  // next read's pieces are kept in it rather than in a new buffer.
  void recycle(std::string buffer);

  // Ends the exchange.
  void stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  http::LoopTransfer exchange_;
  runtime::CancelRegistration cancel_registration_;
};

// Reads the rest of a response's body as text, racing `cancel`: the text,
// "stopped" when the token fires first, or the client's failure worded as a
// provider request error.
boost::asio::awaitable<Result<std::string>> read_response_text(ProviderTransfer& transfer,
                                                               runtime::CancellationToken cancel);

// The body of a non-2xx reply as it is relayed in the error text: the text;
// when it crossed its limit, the part within it followed by
// " [cut: <the client's text naming the limit>]"; empty when reading it failed
// otherwise or the caller's token fired.
boost::asio::awaitable<std::string> read_error_body_text(ProviderTransfer& transfer,
                                                         runtime::CancellationToken cancel);

// A POST of `body_text` to `endpoint` (a full chat-completions URL) or, when
// there is none, to `openrouter_url`, with the provider headers in their
// order: Content-Type, Accept (streaming only), Authorization (trimmed key,
// when not blank), X-Vantor-Thread-Id (house endpoint and a non-blank
// thread id only), and for OpenRouter HTTP-Referer, X-OpenRouter-Title and
// X-Title. The body is bounded by kMaxProviderReplyBytes unless it is
// streamed, an error body by kMaxProviderErrorBodyBytes.
http::HttpRequest build_provider_request(std::string body_text, std::string_view api_key,
                                        std::string_view thread_id, const std::optional<std::string>& endpoint,
                                        std::string_view openrouter_url, std::string_view referer,
                                        bool streaming);

// The provider request error text of an HTTP client failure.
std::string describe_transfer_failure(const http::HttpFailure& failure);

}  // namespace quorvex::llm
