#include "llm/provider_transfer.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "llm/provider_errors.h"
#include "llm/provider_reply_limits.h"
#include "llm/provider_settings.h"
#include "support/text.h"

namespace quorvex::llm {

struct ProviderTransfer::Shared {
  runtime::CancellationToken stop;
  std::size_t max_queued_bytes = 0;

  // The loop's thread only: the body pieces libcurl has handed over in its current read, queued
  // as one event when the read ends (end_read).
  std::string read_pieces;

  std::mutex mutex;
  std::deque<TransferEvent> events;  // body pieces joined while nobody takes them
  std::atomic<std::size_t> queued_bytes{0};  // of the body pieces in `events`; changed under `mutex`
  std::string spare;                 // a buffer the task has read, for the next read's pieces
  bool held = false;                 // the exchange waits for room (BodyTake::full)
  bool finished = false;             // the last event is queued
  bool waiting = false;              // the task sleeps on `timer`
  std::optional<boost::asio::steady_timer> timer;  // made on the task's executor at its first wait

  // Queues an event and wakes the task if it sleeps. Runs on the loop's
  // thread or, for a fired token, wherever the token fires.
  static void push(const std::shared_ptr<Shared>& shared, std::optional<TransferEvent> event, bool last) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (event) shared->queue(std::move(*event));
    if (last) shared->finished = true;
    wake(shared);
  }

  // Keeps a body piece for the end of libcurl's read when the queue has room,
  // so a task that reads slower than the provider sends holds at most about
  // `max_queued_bytes` unread; else holds the exchange until the task makes
  // room. Runs on the loop's thread.
  static http::BodyTake take_piece(const std::shared_ptr<Shared>& shared, std::string_view chunk) {
    if (shared->stop.is_cancelled()) return http::BodyTake::refused;
    if (shared->queued_bytes.load(std::memory_order_acquire) + shared->read_pieces.size() >=
        shared->max_queued_bytes) {
      // Decided under the lock, so the task's taking that makes room sees `held`.
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->queued_bytes.load(std::memory_order_relaxed) + shared->read_pieces.size() >=
          shared->max_queued_bytes) {
        shared->held = true;
        return http::BodyTake::full;
      }
    }
    shared->read_pieces.append(chunk);
    return http::BodyTake::taken;
  }

  // Queues the pieces of the read that ended as one event and wakes the task
  // if it sleeps: one hand-off a read, however many pieces it held. Runs on
  // the loop's thread, before the exchange's next read or its end.
  static void end_read(const std::shared_ptr<Shared>& shared) {
    if (shared->read_pieces.empty()) return;
    std::lock_guard<std::mutex> lock(shared->mutex);
    TransferEvent event;
    event.kind = TransferEvent::Kind::chunk;
    event.data = std::move(shared->read_pieces);
    shared->read_pieces = std::move(shared->spare);
    shared->read_pieces.clear();
    shared->spare = std::string();
    shared->queue(std::move(event));
    wake(shared);
  }

  // Both below run under `mutex`.
  void queue(TransferEvent event) {
    if (event.kind == TransferEvent::Kind::chunk) {
      queued_bytes += event.data.size();
      if (!events.empty() && events.back().kind == TransferEvent::Kind::chunk) {
        events.back().data += event.data;
        return;
      }
    }
    events.push_back(std::move(event));
  }

  static void wake(const std::shared_ptr<Shared>& shared) {
    if (!shared->waiting) return;
    shared->waiting = false;
    // The task's executor is its strand: this runs once the task has
    // suspended on the timer, never between its check and its wait.
    boost::asio::post(shared->timer->get_executor(), [shared] { shared->timer->cancel(); });
  }
};

http::HttpRequest build_provider_request(std::string body_text, std::string_view api_key,
                                        std::string_view thread_id, const std::optional<std::string>& endpoint,
                                        std::string_view openrouter_url, std::string_view referer,
                                        bool streaming) {
  http::HttpRequest request;
  request.method = "POST";
  request.url = endpoint ? *endpoint : std::string(openrouter_url);
  request.body = std::move(body_text);
  request.follow_redirects = false;  // a redirect would drop the POST body and may leak the key
  request.connect_timeout = std::chrono::milliseconds(0);  // the caller's own waits bound the exchange
  // A stream may run long: its reader bounds what waits unread instead.
  request.max_body_bytes = streaming ? 0 : kMaxProviderReplyBytes;
  request.max_error_body_bytes = kMaxProviderErrorBodyBytes;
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

std::string describe_transfer_failure(const http::HttpFailure& failure) {
  return describe_provider_request_error(failure);
}

ProviderTransfer::ProviderTransfer(const http::LoopClient& loop, http::HttpRequest request,
                                   std::size_t max_queued_bytes)
    : shared_(std::make_shared<Shared>()) {
  shared_->max_queued_bytes = max_queued_bytes;
  request.cancel = shared_->stop;
  // The sinks hold the shared state weakly: the loop's last event must not
  // be kept from the task by its own copies.
  std::weak_ptr<Shared> weak = shared_;
  request.on_head = [weak](const http::HttpResponse& head) {
    auto shared = weak.lock();
    if (!shared || shared->stop.is_cancelled()) return false;
    TransferEvent event;
    event.kind = TransferEvent::Kind::head;
    event.status = head.status;
    Shared::push(shared, std::move(event), false);
    return true;
  };
  http::BatchedBodySink body;
  body.take = [weak](std::string_view chunk) {
    auto shared = weak.lock();
    if (!shared) return http::BodyTake::refused;
    return Shared::take_piece(shared, chunk);
  };
  body.batch_end = [weak] {
    if (auto shared = weak.lock()) Shared::end_read(shared);
  };
  http::TransferDone done = [weak](http::HttpOutcome outcome) {
    auto shared = weak.lock();
    if (!shared) return;
    TransferEvent event;
    if (outcome.ok()) {
      event.kind = TransferEvent::Kind::end;
      event.status = outcome.response.status;
    } else {
      event.kind = TransferEvent::Kind::failure;
      event.failure = std::move(*outcome.failure);
    }
    Shared::push(shared, std::move(event), true);
  };
  exchange_ = loop.start_batched(std::move(request), std::move(body), std::move(done));
}

void ProviderTransfer::recycle(std::string buffer) {
  // A buffer of a reply that came faster than it was read may be large: only one of about a read's
  // size is kept.
  constexpr std::size_t kMaxSpareBytes = 64 * 1024;
  if (buffer.capacity() > kMaxSpareBytes) return;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (buffer.capacity() > shared_->spare.capacity()) shared_->spare = std::move(buffer);
}

ProviderTransfer::~ProviderTransfer() {
  cancel_registration_.reset();
  stop();
}

void ProviderTransfer::stop() { shared_->stop.cancel(); }

boost::asio::awaitable<TransferWait> ProviderTransfer::next(
    const runtime::CancellationToken& cancel, std::optional<std::chrono::steady_clock::time_point> deadline) {
  Shared& shared = *shared_;
  if (!shared.timer) {
    shared.timer.emplace(co_await boost::asio::this_coro::executor);
    std::weak_ptr<Shared> weak = shared_;
    cancel_registration_ = cancel.on_cancel([weak] {
      if (auto owner = weak.lock()) Shared::push(owner, std::nullopt, false);
    });
  }
  TransferWait waited;
  for (;;) {
    if (cancel.is_cancelled()) co_return waited;
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      waited.timed_out = true;
      co_return waited;
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      if (!shared.events.empty()) {
        waited.event = std::move(shared.events.front());
        shared.events.pop_front();
        bool resume = false;
        if (waited.event->kind == TransferEvent::Kind::chunk) {
          shared.queued_bytes.fetch_sub(waited.event->data.size(), std::memory_order_release);
          resume = shared.held && shared.queued_bytes.load(std::memory_order_relaxed) < shared.max_queued_bytes;
          if (resume) shared.held = false;
        }
        if (resume) exchange_.resume();
        co_return waited;
      }
      if (shared.finished) co_return waited;
      // Tested under the lock: a token that fires after this wakes the timer.
      if (cancel.is_cancelled()) co_return waited;
      shared.waiting = true;
    }
    shared.timer->expires_at(deadline ? *deadline : std::chrono::steady_clock::time_point::max());
    auto wait = shared.timer->async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    co_await std::move(wait);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.waiting = false;
  }
}

namespace {

// A body read whole: what arrived, and how the reading ended.
struct CollectedBody {
  std::string text;
  bool stopped = false;                      // the caller's token fired
  std::optional<http::HttpFailure> failure;  // the exchange failed
};

boost::asio::awaitable<CollectedBody> collect_body(ProviderTransfer& transfer, runtime::CancellationToken cancel) {
  CollectedBody body;
  for (;;) {
    auto next = transfer.next(cancel, std::nullopt);
    TransferWait waited = co_await std::move(next);
    if (cancel.is_cancelled()) {
      body.stopped = true;
      co_return body;
    }
    if (!waited.event) co_return body;
    switch (waited.event->kind) {
      case TransferEvent::Kind::head:
        break;
      case TransferEvent::Kind::chunk:
        body.text += waited.event->data;
        break;
      case TransferEvent::Kind::failure:
        body.failure = std::move(waited.event->failure);
        co_return body;
      case TransferEvent::Kind::end:
        co_return body;
    }
  }
}

}  // namespace

boost::asio::awaitable<Result<std::string>> read_response_text(ProviderTransfer& transfer,
                                                               runtime::CancellationToken cancel) {
  CollectedBody body = co_await collect_body(transfer, cancel);
  if (body.stopped) co_return Err("stopped");
  if (body.failure) co_return Err(describe_transfer_failure(*body.failure));
  co_return std::move(body.text);
}

boost::asio::awaitable<std::string> read_error_body_text(ProviderTransfer& transfer,
                                                         runtime::CancellationToken cancel) {
  CollectedBody body = co_await collect_body(transfer, cancel);
  if (body.stopped) co_return std::string();
  if (!body.failure) co_return std::move(body.text);
  // A body cut at its limit is still worth showing; any other failure leaves nothing to show.
  if (body.failure->kind != http::HttpFailureKind::too_large) co_return std::string();
  co_return to_valid_utf8(body.text) + " [cut: " + body.failure->text + "]";
}

}  // namespace quorvex::llm
