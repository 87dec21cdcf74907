#include "llm/provider_transfer.h"

#include <thread>
#include <utility>

#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "support/text.h"
#include "runtime/timer.h"

namespace quorvex::llm {

struct ProviderTransfer::Shared {
  runtime::CancellationToken stop;
  std::thread thread;
};

namespace {

ProviderRequestErrorKind error_kind(net::HttpFailureKind kind) {
  switch (kind) {
    case net::HttpFailureKind::body:
      return ProviderRequestErrorKind::Body;
    case net::HttpFailureKind::timeout:
      return ProviderRequestErrorKind::Timeout;
    case net::HttpFailureKind::connect:
      return ProviderRequestErrorKind::Connect;
    case net::HttpFailureKind::cancelled:
    case net::HttpFailureKind::other:
      break;
  }
  return ProviderRequestErrorKind::Other;
}

}  // namespace

net::HttpRequest build_provider_request(std::string body_text, std::string_view api_key,
                                        std::string_view thread_id, const std::optional<std::string>& endpoint,
                                        std::string_view openrouter_url, std::string_view referer,
                                        bool streaming) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = endpoint ? *endpoint : std::string(openrouter_url);
  request.body = std::move(body_text);
  request.follow_redirects = false;  // a redirect would drop the POST body and may leak the key
  request.connect_timeout = std::chrono::milliseconds(0);  // the caller's own waits bound the exchange
  request.headers.push_back({"Content-Type", "application/json"});
  if (streaming) request.headers.push_back({"Accept", "text/event-stream"});
  const std::string_view key = trim_white_space(api_key);
  if (!key.empty()) request.headers.push_back({"Authorization", "Bearer " + std::string(key)});
  const std::string_view thread = trim_white_space(thread_id);
  if (endpoint && is_house_endpoint(*endpoint) && !thread.empty()) {
    request.headers.push_back({"X-Vantor-Thread-Id", std::string(thread)});
  }
  if (!endpoint) {
    request.headers.push_back({"HTTP-Referer", std::string(referer)});
    request.headers.push_back({"X-OpenRouter-Title", "Quorvex"});
    request.headers.push_back({"X-Title", "Quorvex"});
  }
  return request;
}

std::string describe_transfer_failure(const net::HttpFailure& failure) {
  return describe_provider_request_error(error_kind(failure.kind), failure.text);
}

ProviderTransfer::ProviderTransfer(net::HttpRequest request) : shared_(std::make_shared<Shared>()), events_([&] {
  auto [sender, receiver] = runtime::make_mpsc<TransferEvent>();
  request.cancel = shared_->stop;
  request.on_head = [sender](const net::HttpResponse& head) mutable {
    TransferEvent event;
    event.kind = TransferEvent::Kind::head;
    event.status = head.status;
    return sender.send(std::move(event));
  };
  request.on_body = [sender](std::string_view chunk) mutable {
    TransferEvent event;
    event.kind = TransferEvent::Kind::chunk;
    event.data.assign(chunk);
    return sender.send(std::move(event));
  };
  shared_->thread = std::thread([request = std::move(request), sender = std::move(sender)]() mutable {
    net::HttpOutcome outcome = net::HttpClient().perform(request);
    // The sinks hold copies of the sender: drop them before the last event
    // so the queue closes with this thread.
    request.on_head = nullptr;
    request.on_body = nullptr;
    TransferEvent event;
    if (outcome.ok()) {
      event.kind = TransferEvent::Kind::end;
      event.status = outcome.response.status;
    } else {
      event.kind = TransferEvent::Kind::failure;
      event.failure = std::move(*outcome.failure);
    }
    sender.send(std::move(event));
  });
  return std::move(receiver);
}()) {}

ProviderTransfer::~ProviderTransfer() {
  stop();
  if (shared_->thread.joinable()) shared_->thread.join();
}

void ProviderTransfer::stop() { shared_->stop.cancel(); }

boost::asio::awaitable<std::optional<TransferEvent>> ProviderTransfer::next() { return events_.receive(); }

boost::asio::awaitable<Result<std::string>> read_response_text(ProviderTransfer& transfer,
                                                               runtime::CancellationToken cancel) {
  std::string body;
  for (;;) {
    auto receive = transfer.next();
    auto raced = runtime::until_cancelled(cancel, std::move(receive));
    auto event = co_await std::move(raced);
    if (cancel.is_cancelled() || !event) co_return Err("stopped");
    if (!*event) co_return body;
    switch ((*event)->kind) {
      case TransferEvent::Kind::head:
        break;
      case TransferEvent::Kind::chunk:
        body += (*event)->data;
        break;
      case TransferEvent::Kind::failure:
        co_return Err(describe_transfer_failure((*event)->failure));
      case TransferEvent::Kind::end:
        co_return body;
    }
  }
}

}  // namespace quorvex::llm
