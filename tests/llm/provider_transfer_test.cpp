// The provider transfer's queue: a task that reads slower than the provider sends holds the
// exchange back instead of piling up the body; error bodies are read up to their limit.
#include "llm/provider_transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/local_http_server.h"

namespace quorvex::llm {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;
using runtime::Task;

constexpr std::size_t kKib = 1024;
constexpr std::size_t kTransferMib = kKib * kKib;
// The most libcurl hands over in one piece: a queue may run past its bound by one piece.
constexpr std::size_t kCurlPiece = 16 * kKib;

// A streamed body of `total` bytes in 64 KiB writes.
void serve_body(LocalHttpServer& server, int status, std::size_t total) {
  server.route("POST", "/v1/chat/completions", [status, total](const RecordedRequest&, HttpResponseWriter& out) {
    const std::string piece(64 * kKib, 'x');
    out.set_status(status);
    out.set_header("Content-Type", "text/event-stream");
    for (std::size_t written = 0; written < total && !out.client_gone(); written += piece.size()) out.write(piece);
  });
}

http::HttpRequest stream_request(const LocalHttpServer& server) {
  return build_provider_request("{}", "key", "", server.url("/v1/chat/completions"), "", "", /*streaming=*/true);
}

class ProviderTransferTest : public ::testing::Test {
 protected:
  LocalHttpServer server;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
};

TEST_F(ProviderTransferTest, ASlowReaderHoldsTheExchangeBack) {
  constexpr std::size_t kTotal = 24 * kTransferMib;
  constexpr std::size_t kQueue = 256 * kKib;
  serve_body(server, 200, kTotal);
  ProviderTransfer transfer(loop_.client(), stream_request(server), kQueue);
  // The reader comes late: meanwhile the provider could send the whole body over loopback.
  std::this_thread::sleep_for(300ms);

  struct Read {
    std::size_t total = 0;
    std::size_t largest = 0;
    bool ended = false;
  };
  const Read read = runtime::testing::run_task<Read>(runtime_, [&]() -> Task<Read> {
    Read seen;
    runtime::CancellationToken cancel;
    for (;;) {
      TransferWait waited = co_await transfer.next(cancel, std::nullopt);
      if (!waited.event) co_return seen;
      if (waited.event->kind == TransferEvent::Kind::chunk) {
        seen.total += waited.event->data.size();
        seen.largest = std::max(seen.largest, waited.event->data.size());
      }
      if (waited.event->kind == TransferEvent::Kind::end) seen.ended = true;
      if (waited.event->kind == TransferEvent::Kind::failure) co_return seen;
    }
  });
  EXPECT_TRUE(read.ended);
  EXPECT_EQ(read.total, kTotal);  // long streams are not cut
  EXPECT_LE(read.largest, kQueue + kCurlPiece);
  EXPECT_EQ(build_provider_request("{}", "", "", "http://h/v1", "", "", true).max_body_bytes, 0u);
}

TEST_F(ProviderTransferTest, DroppingTheTransferReleasesAWaitingExchange) {
  serve_body(server, 200, 300 * kTransferMib);
  {
    ProviderTransfer transfer(loop_.client(), stream_request(server), 64 * kKib);
    const bool got_head = runtime::testing::run_task<bool>(runtime_, [&]() -> Task<bool> {
      runtime::CancellationToken cancel;
      TransferWait waited = co_await transfer.next(cancel, std::nullopt);
      co_return waited.event && waited.event->kind == TransferEvent::Kind::head;
    });
    EXPECT_TRUE(got_head);
    std::this_thread::sleep_for(100ms);  // the queue fills and the exchange waits for room
  }  // cancels the held exchange: the loop removes it and the provider sees the client gone
  server.stop();
}

// A provider that flushes many events at once and then thinks: what it flushed reaches the task in
// one event, at once (not held for what comes next), and every byte arrives in its order.
TEST_F(ProviderTransferTest, ABurstOfEventsReachesTheTaskAtOnceAndWhole) {
  constexpr int kBursts = 3;
  constexpr int kEvents = 30;
  const auto event = [](int burst, int i) {
    return "data: {\"burst\":" + std::to_string(burst) + ",\"event\":" + std::to_string(100 + i) + "}\n\n";
  };
  std::string expected;
  for (int b = 0; b < kBursts; ++b) {
    for (int i = 0; i < kEvents; ++i) expected += event(b, i);
  }
  const std::size_t burst_bytes = expected.size() / kBursts;
  // The provider sends its next burst only once the task has read the one before: a burst held
  // back until more came would never arrive.
  std::mutex mutex;
  std::condition_variable changed;
  int bursts_read = 0;
  server.route("POST", "/v1/chat/completions", [&](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/event-stream");
    for (int b = 0; b < kBursts; ++b) {
      std::vector<std::string> burst;
      for (int i = 0; i < kEvents; ++i) burst.push_back(event(b, i));
      out.write_together(burst);
      std::unique_lock<std::mutex> lock(mutex);
      if (!changed.wait_for(lock, 20s, [&] { return bursts_read > b; })) return;
    }
  });
  ProviderTransfer transfer(loop_.client(), stream_request(server));
  struct Read {
    std::string body;
    std::vector<std::size_t> events;  // each body event's size
    bool ended = false;
  };
  const Read read = runtime::testing::run_task<Read>(runtime_, [&]() -> Task<Read> {
    Read seen;
    runtime::CancellationToken cancel;
    for (;;) {
      TransferWait waited = co_await transfer.next(cancel, std::chrono::steady_clock::now() + 20s);
      if (!waited.event) co_return seen;
      if (waited.event->kind == TransferEvent::Kind::chunk) {
        seen.body += waited.event->data;
        seen.events.push_back(waited.event->data.size());
        transfer.recycle(std::move(waited.event->data));
        std::lock_guard<std::mutex> lock(mutex);
        bursts_read = static_cast<int>(seen.body.size() / burst_bytes);
        changed.notify_all();
      }
      if (waited.event->kind == TransferEvent::Kind::end) seen.ended = true;
      if (waited.event->kind != TransferEvent::Kind::head && waited.event->kind != TransferEvent::Kind::chunk) {
        co_return seen;
      }
    }
  });
  EXPECT_TRUE(read.ended);
  EXPECT_EQ(read.body, expected);
  // A burst comes in one of libcurl's reads, and its events as one: one body event for each burst.
  EXPECT_EQ(read.events, std::vector<std::size_t>(kBursts, burst_bytes));
}

TEST_F(ProviderTransferTest, ErrorBodiesAreReadUpToTheirLimit) {
  const struct {
    const char* name;
    std::size_t size;
    std::size_t kept;
    const char* note;
  } cases[] = {
      {"short", 100, 100, ""},
      {"at the limit", kMaxProviderErrorBodyBytes, kMaxProviderErrorBodyBytes, ""},
      {"past the limit", 5 * kTransferMib, kMaxProviderErrorBodyBytes,
       " [cut: error response body exceeds the limit of 64 KiB]"},
  };
  for (const auto& c : cases) {
    server.route("POST", "/v1/chat/completions", [&c](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(500, std::string(c.size, 'e'), "text/plain");
    });
    http::HttpRequest request =
        build_provider_request("{}", "key", "", server.url("/v1/chat/completions"), "", "", /*streaming=*/false);
    EXPECT_EQ(request.max_body_bytes, kMaxProviderReplyBytes) << c.name;
    EXPECT_EQ(request.max_error_body_bytes, kMaxProviderErrorBodyBytes) << c.name;
    ProviderTransfer transfer(loop_.client(), std::move(request));
    const std::string body = runtime::testing::run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      co_return co_await read_error_body_text(transfer, runtime::CancellationToken());
    });
    EXPECT_EQ(body, std::string(c.kept, 'e') + c.note) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::llm
