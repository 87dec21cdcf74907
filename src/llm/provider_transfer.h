#pragma once
// One model-provider HTTP exchange run on a thread of its own, seen by the
// calling task as a queue of events (head, body pieces, failure, end), so
// the task can race every wait against its cancellation token and timers.
//
//   ProviderTransfer transfer(std::move(request));
//   auto event = co_await transfer.next();    // nullopt once the exchange is over
//
// Dropping the transfer cancels the exchange and joins its thread.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/http_client.h"
#include "runtime/cancellation.h"
#include "runtime/mpsc.h"
#include "support/result.h"

namespace quorvex::llm {

struct TransferEvent {
  enum class Kind { head, chunk, failure, end };
  Kind kind = Kind::end;
  int status = 0;         // head
  std::string data;       // chunk
  net::HttpFailure failure;  // failure
};

class ProviderTransfer {
 public:
  // Starts the exchange at once. The request's body sink, head sink and
  // cancellation token are the transfer's own.
  explicit ProviderTransfer(net::HttpRequest request);
  ~ProviderTransfer();
  ProviderTransfer(const ProviderTransfer&) = delete;
  ProviderTransfer& operator=(const ProviderTransfer&) = delete;

  // The next event; nullopt once the last one was taken. Cancelling the
  // awaiting task aborts the wait, never the exchange.
  boost::asio::awaitable<std::optional<TransferEvent>> next();

  // Ends the exchange (its thread ends soon after).
  void stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  runtime::MpscReceiver<TransferEvent> events_;
};

// Reads the rest of a response's body as text, racing `cancel`: the text,
// "stopped" when the token fires first, or the client's failure worded as a
// provider request error.
boost::asio::awaitable<Result<std::string>> read_response_text(ProviderTransfer& transfer,
                                                               runtime::CancellationToken cancel);

// A POST of `body_text` to `endpoint` (a full chat-completions URL) or, when
// there is none, to `openrouter_url`, with the provider headers in their
// order: Content-Type, Accept (streaming only), Authorization (trimmed key,
// when not blank), X-Vantor-Thread-Id (house endpoint and a non-blank
// thread id only), and for OpenRouter HTTP-Referer, X-OpenRouter-Title and
// X-Title.
net::HttpRequest build_provider_request(std::string body_text, std::string_view api_key,
                                        std::string_view thread_id, const std::optional<std::string>& endpoint,
                                        std::string_view openrouter_url, std::string_view referer,
                                        bool streaming);

// The provider request error text of an HTTP client failure.
std::string describe_transfer_failure(const net::HttpFailure& failure);

}  // namespace quorvex::llm
