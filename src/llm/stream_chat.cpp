#include "llm/stream_chat.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "llm/provider_transfer.h"
#include "support/json_dump.h"

namespace quorvex::llm {
namespace {

using Clock = std::chrono::steady_clock;

// One body event may hold many pieces, joined while the task was busy (a reply that arrives faster
// than it is read). The tasks that share the task's thread (the feed relay beside a turn's stream,
// which shows the reply's first text) still get the thread this often: such an event is read in slices
// that end at a line break, and between slices the task lets them run once it has read this long.
constexpr std::chrono::microseconds kShareThreadEvery{1000};
constexpr std::size_t kSliceBytes = 4096;

// The next slice of `rest`: up to the first line break after kSliceBytes, or all of it.
std::string_view next_slice(std::string_view rest) {
  if (rest.size() <= kSliceBytes) return rest;
  const std::size_t cut = rest.find('\n', kSliceBytes);
  return cut == std::string_view::npos ? rest : rest.substr(0, cut + 1);
}

}  // namespace

std::string provider_start_timeout_text(std::string_view label, std::chrono::milliseconds timeout) {
  return std::string(kProviderStartTimeoutPrefix) + std::string(label) + " did not start a response within " +
         limit_seconds_text(timeout) + "s.";
}

std::string stream_idle_timeout_text(std::string_view label, std::chrono::milliseconds timeout) {
  return std::string(kStreamIdleTimeoutPrefix) + std::string(label) + " stream stalled after " +
         limit_seconds_text(timeout) + "s without data.";
}

namespace {

boost::asio::awaitable<Result<StreamedCompletion>> stream_chat_unmasked(StreamChatRequest request) {
  const std::string label(provider_label(request.endpoint ? std::optional<std::string_view>(*request.endpoint)
                                                          : std::nullopt));
  const std::chrono::milliseconds start_timeout =
      request.start_timeout ? *request.start_timeout
                            : std::chrono::milliseconds(provider_start_timeout_secs(
                                  request.endpoint ? std::optional<std::string_view>(*request.endpoint) : std::nullopt));
  const std::string openrouter_url =
      request.openrouter_url ? *request.openrouter_url : provider_endpoints().openrouter_chat_completions_url;
  const runtime::CancellationToken cancel = request.cancel;
  if (cancel.is_cancelled()) co_return Err("stopped");

  const Clock::time_point started = Clock::now();
  const Clock::time_point start_deadline = started + start_timeout;
  const Clock::time_point reply_deadline = started + request.reply_time_limit;
  std::string body_text;
  if (request.body_pieces.empty()) append_json_dump(body_text, request.body);
  http::HttpRequest http_request =
      build_provider_request(std::move(body_text), request.api_key, request.thread_id, request.endpoint,
                             openrouter_url, request.referer, /*streaming=*/true);
  http_request.body_pieces = std::move(request.body_pieces);
  ProviderTransfer transfer(request.transfers, std::move(http_request));
  StreamChunkParser parser(request.model, label, std::move(request.sink), request.limits);

  // A sink may cancel the call (a watchdog): the rest of a chunk is then left unread.
  const std::function<bool()> stopped = [&cancel] { return cancel.is_cancelled(); };
  bool head_seen = false;
  bool finished = false;
  while (!finished) {
    const Clock::time_point deadline =
        std::min(parser.progress() ? Clock::now() + request.idle_timeout : start_deadline, reply_deadline);
    auto next = transfer.next(cancel, deadline);
    TransferWait waited = co_await std::move(next);
    if (cancel.is_cancelled()) co_return Err("stopped");
    if (waited.timed_out) {
      if (Clock::now() >= reply_deadline) co_return Err(reply_time_limit_text(request.reply_time_limit));
      if (!parser.progress()) co_return Err(provider_start_timeout_text(label, start_timeout));
      if (parser.usable()) break;
      co_return Err(stream_idle_timeout_text(label, request.idle_timeout));
    }
    if (!waited.event) break;
    TransferEvent& event = *waited.event;
    switch (event.kind) {
      case TransferEvent::Kind::head:
        head_seen = true;
        if (event.status < 200 || event.status > 299) {
          auto read = read_error_body_text(transfer, cancel);
          std::string body = co_await std::move(read);
          co_return Err(describe_provider_http_status(label, static_cast<std::uint16_t>(event.status), body));
        }
        break;
      case TransferEvent::Kind::chunk: {
        StreamStep step = StreamStep::more;
        Clock::time_point running_since = Clock::now();
        for (std::string_view rest = event.data; !rest.empty();) {
          const std::string_view slice = next_slice(rest);
          rest.remove_prefix(slice.size());
          step = parser.feed(slice, stopped);
          // A sink that cancelled the call leaves the rest unread.
          if (step != StreamStep::more || cancel.is_cancelled()) break;
          if (!rest.empty() && Clock::now() - running_since >= kShareThreadEvery) {
            const auto executor = co_await boost::asio::this_coro::executor;
            auto others = boost::asio::post(executor, boost::asio::use_awaitable);
            co_await std::move(others);
            running_since = Clock::now();
          }
        }
        // Every byte of it is read (the parser keeps what it still needs).
        transfer.recycle(std::move(event.data));
        switch (step) {
          case StreamStep::failed:
            co_return Err(parser.error());
          case StreamStep::done:
            finished = true;
            break;
          case StreamStep::more:
            if (cancel.is_cancelled()) co_return Err("stopped");
            break;
        }
        break;
      }
      case TransferEvent::Kind::failure:
        if (head_seen && parser.usable()) {
          finished = true;
          break;
        }
        co_return Err(describe_transfer_failure(event.failure));
      case TransferEvent::Kind::end:
        finished = true;
        break;
    }
  }
  if (cancel.is_cancelled()) co_return Err("stopped");
  if (!parser.done() && !parser.usable()) co_return Err(parser.truncation_text());
  co_return parser.completion(std::move(request.body));
}

}  // namespace

boost::asio::awaitable<Result<StreamedCompletion>> openrouter_stream_chat(StreamChatRequest request) {
  const std::string api_key = request.api_key;
  auto call = stream_chat_unmasked(std::move(request));
  Result<StreamedCompletion> completion = co_await std::move(call);
  if (!completion.ok()) co_return Err(mask_request_credentials(completion.error(), api_key));
  co_return completion;
}

}  // namespace quorvex::llm
