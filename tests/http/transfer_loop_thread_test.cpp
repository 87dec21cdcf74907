// The transfer loop's thread runs only while it has exchanges to drive: it ends after the last one
// (its cache of freed blocks then goes back), the next start starts one again, and the exchanges
// after it reuse the connection the ones before it left. Observed as the process's threads named
// "http-loop" in /proc/self/task, against a real server on 127.0.0.1.
#include "http/transfer_loop.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/strand.hpp>

#include "runtime/blocking_pool.h"
#include "runtime/cancellation.h"
#include "support/heap.h"
#include "testing/fresh_process.h"
#include "testing/local_http_server.h"

namespace quorvex::http {
namespace loop_thread_test {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

// The process's threads named as the loop names its own.
int loop_threads() {
  int count = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "http-loop") ++count;
  }
  return count;
}

// Waits (bounded, against a hang) until the process has `count` loop threads.
bool await_loop_threads(int count) {
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (loop_threads() != count) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// One exchange's outcome, as a future.
struct Exchange {
  std::promise<HttpOutcome> promise;
  std::future<HttpOutcome> future = promise.get_future();
  std::string body;

  StreamBodySink sink() {
    return [this](std::string_view chunk) {
      body.append(chunk);
      return BodyTake::taken;
    };
  }
  TransferDone done() {
    return [this](HttpOutcome outcome) { promise.set_value(std::move(outcome)); };
  }
  // The outcome (bounded, against a hang); a failure names itself.
  std::optional<HttpOutcome> outcome() {
    if (future.wait_for(20s) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
};

HttpRequest get(const LocalHttpServer& server, const std::string& target) {
  HttpRequest request;
  request.url = server.url(target);
  return request;
}

void route_hello(LocalHttpServer& server) {
  server.route("GET", "/hello", [](const RecordedRequest& request, HttpResponseWriter& out) {
    out.respond(200, "hello " + request.query);
  });
}

// Runs one exchange to its end and says how it went ("" when it went well).
std::string run_one(const LoopClient& client, const LocalHttpServer& server, const std::string& name) {
  Exchange exchange;
  client.start(get(server, "/hello?" + name), exchange.sink(), exchange.done());
  std::optional<HttpOutcome> outcome = exchange.outcome();
  if (!outcome) return name + ": no outcome";
  if (!outcome->ok()) return name + ": " + outcome->failure->text;
  if (exchange.body != "hello " + name) return name + ": body " + exchange.body;
  return "";
}

// How the loop is built: with the blocking pool as its joiner or without, ending at once or after
// its default idle while.
struct LoopShape {
  const char* name;
  bool joiner;
  std::chrono::milliseconds idle_end;
};
void PrintTo(const LoopShape& shape, std::ostream* out) { *out << shape.name; }

class LoopThreadTest : public ::testing::TestWithParam<LoopShape> {
 protected:
  TransferLoopOptions options() {
    TransferLoopOptions made;
    if (GetParam().joiner) made.joiner = boost::asio::make_strand(pool.get_executor());
    made.idle_end = GetParam().idle_end;
    return made;
  }

  runtime::BlockingPool pool{2, 2000ms};
  LocalHttpServer server;
};

TEST_P(LoopThreadTest, TheThreadEndsAfterTheLastExchangeAndTheNextExchangeStartsItOnTheSameConnection) {
  route_hello(server);
  TransferLoop loop(options());
  EXPECT_EQ(loop_threads(), 0);  // none before the first exchange
  for (int burst = 1; burst <= 3; ++burst) {
    EXPECT_EQ(run_one(loop.client(), server, "b" + std::to_string(burst)), "");
    EXPECT_TRUE(await_loop_threads(0)) << "burst " << burst;
    EXPECT_EQ(loop.threads_started(), static_cast<std::uint64_t>(burst));
  }
  EXPECT_EQ(server.connection_count(), 1u);  // libcurl's connection cache outlives the threads
  loop.stop();
  EXPECT_EQ(loop_threads(), 0);
}

TEST_P(LoopThreadTest, ExchangesBackToBackAndAtOnceRunOnOneThreadAndReuseTheirConnections) {
  route_hello(server);
  TransferLoop loop(options());
  // A turn's rounds: each exchange starts once the one before it has ended, now and then after the
  // thread has ended between them.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(run_one(loop.client(), server, "r" + std::to_string(i)), "");
    if (i % 10 == 9) {
      ASSERT_TRUE(await_loop_threads(0));
    }
  }
  EXPECT_EQ(server.connection_count(), 1u);
  EXPECT_EQ(server.request_count("/hello"), 40u);

  // Many at once: one thread drives them all.
  ASSERT_TRUE(await_loop_threads(0));
  const std::uint64_t before = loop.threads_started();
  std::vector<std::unique_ptr<Exchange>> exchanges;
  for (int i = 0; i < 12; ++i) {
    exchanges.push_back(std::make_unique<Exchange>());
    loop.client().start(get(server, "/hello?m"), exchanges.back()->sink(), exchanges.back()->done());
  }
  for (auto& exchange : exchanges) {
    std::optional<HttpOutcome> outcome = exchange->outcome();
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(exchange->body, "hello m");
  }
  EXPECT_EQ(loop.threads_started(), before + 1);
  EXPECT_TRUE(await_loop_threads(0));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoopThreadTest,
                         ::testing::Values(LoopShape{"JoinedOnThePool", true, 0ms},
                                           LoopShape{"JoinedByTheLoop", false, 0ms},
                                           LoopShape{"JoinedOnThePoolAfterTheIdleWhile", true,
                                                     TransferLoopOptions::kDefaultIdleEnd}),
                         [](const ::testing::TestParamInfo<LoopShape>& info) { return info.param.name; });

// The races around a thread's end, each run many times on a loop that ends its thread as soon as it
// has nothing to drive.
struct Race {
  const char* name;
  void (*run)(LocalHttpServer& server, runtime::BlockingPool& pool);
};
void PrintTo(const Race& race, std::ostream* out) { *out << race.name; }

TransferLoopOptions ending_at_once(runtime::BlockingPool& pool) {
  TransferLoopOptions options;
  options.joiner = boost::asio::make_strand(pool.get_executor());
  options.idle_end = 0ms;
  return options;
}

// The next exchange starts just as the thread that drove the one before may be deciding to end:
// it runs on there, or a new thread takes it; it is never left without one.
void start_racing_the_end(LocalHttpServer& server, runtime::BlockingPool& pool) {
  TransferLoop loop(ending_at_once(pool));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(run_one(loop.client(), server, std::to_string(i)), "");
  // And started from the loop's own thread, inside the done callback of the exchange before it.
  Exchange second;
  Exchange first;
  LoopClient client = loop.client();
  client.start(get(server, "/hello?first"), first.sink(), [&](HttpOutcome outcome) {
    client.start(get(server, "/hello?second"), second.sink(), second.done());
    first.promise.set_value(std::move(outcome));
  });
  ASSERT_TRUE(first.outcome());
  std::optional<HttpOutcome> outcome = second.outcome();
  ASSERT_TRUE(outcome && outcome->ok());
  EXPECT_EQ(second.body, "hello second");
}

// stop() right after an exchange ends, while its thread ends: every thread is joined by then.
void stop_racing_the_end(LocalHttpServer& server, runtime::BlockingPool& pool) {
  for (int i = 0; i < 60; ++i) {
    TransferLoop loop(ending_at_once(pool));
    ASSERT_EQ(run_one(loop.client(), server, std::to_string(i)), "");
    if (i % 2 == 1) std::this_thread::yield();
    loop.stop();
    Exchange late;
    loop.client().start(get(server, "/hello?late"), late.sink(), late.done());
    std::optional<HttpOutcome> outcome = late.outcome();
    ASSERT_TRUE(outcome && !outcome->ok());
    EXPECT_EQ(outcome->failure->kind, HttpFailureKind::cancelled);
  }
  EXPECT_TRUE(await_loop_threads(0));
}

// A cancellation or a resume for an exchange that ended, while the loop has no thread, is dropped;
// the next exchange runs as ever.
void commands_while_down(LocalHttpServer& server, runtime::BlockingPool& pool) {
  TransferLoop loop(ending_at_once(pool));
  for (int i = 0; i < 20; ++i) {
    runtime::CancellationToken cancel;
    HttpRequest request = get(server, "/hello?c");
    request.cancel = cancel;
    Exchange exchange;
    LoopTransfer transfer = loop.client().start(std::move(request), exchange.sink(), exchange.done());
    std::optional<HttpOutcome> outcome = exchange.outcome();
    ASSERT_TRUE(outcome && outcome->ok());
    ASSERT_TRUE(await_loop_threads(0));
    const std::uint64_t started = loop.threads_started();
    transfer.resume();
    cancel.cancel();
    EXPECT_EQ(loop.threads_started(), started);
    ASSERT_EQ(run_one(loop.client(), server, "after"), "");
  }
  // An exchange whose token fired before it started ends cancelled, its thread with it.
  runtime::CancellationToken fired;
  fired.cancel();
  HttpRequest request = get(server, "/hello?fired");
  request.cancel = fired;
  Exchange cancelled;
  loop.client().start(std::move(request), cancelled.sink(), cancelled.done());
  std::optional<HttpOutcome> outcome = cancelled.outcome();
  ASSERT_TRUE(outcome && !outcome->ok());
  EXPECT_EQ(outcome->failure->kind, HttpFailureKind::cancelled);
  EXPECT_TRUE(await_loop_threads(0));
}

// An exchange sent after a wait keeps the thread through the wait.
void delayed_start(LocalHttpServer& server, runtime::BlockingPool& pool) {
  TransferLoop loop(ending_at_once(pool));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(await_loop_threads(0));
    const std::uint64_t started = loop.threads_started();
    Exchange delayed;
    loop.client().start_after(30ms, get(server, "/hello?delayed"), delayed.sink(), delayed.done());
    std::optional<HttpOutcome> outcome = delayed.outcome();
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_EQ(delayed.body, "hello delayed");
    EXPECT_EQ(loop.threads_started(), started + 1);
  }
}

class LoopThreadRaceTest : public ::testing::TestWithParam<Race> {};

TEST_P(LoopThreadRaceTest, EveryExchangeEndsAndEveryThreadIsJoined) {
  runtime::BlockingPool pool{2, 2000ms};
  LocalHttpServer server;
  route_hello(server);
  GetParam().run(server, pool);
}

INSTANTIATE_TEST_SUITE_P(Races, LoopThreadRaceTest,
                         ::testing::Values(Race{"StartRacingTheEnd", start_racing_the_end},
                                           Race{"StopRacingTheEnd", stop_racing_the_end},
                                           Race{"CommandsWhileDown", commands_while_down},
                                           Race{"DelayedStart", delayed_start}),
                         [](const ::testing::TestParamInfo<Race>& info) { return info.param.name; });

// A burst of small blocks made and freed on the loop's thread, each block on a page of its own
// between larger blocks freed first: the ones its cache of freed blocks keeps hold their pages
// until the thread ends. The pages they sat on go to `pages`.
void scatter_small_blocks(std::vector<std::uintptr_t>& pages) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::vector<void*> blocks;
  std::vector<void*> spacers;
  for (std::size_t size = 24; size <= 1016; size += 16) {
    for (int k = 0; k < 7; ++k) {
      spacers.push_back(std::malloc(2 * page));
      void* block = std::malloc(size);
      std::memset(block, 1, size);
      blocks.push_back(block);
    }
  }
  spacers.push_back(std::malloc(2 * page));  // keeps the last block off the arena's top
  for (void* spacer : spacers) std::free(spacer);
  for (void* block : blocks) {
    pages.push_back(reinterpret_cast<std::uintptr_t>(block) & ~(page - 1));
    std::free(block);
  }
}

int resident_pages(const std::vector<std::uintptr_t>& pages) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  int count = 0;
  for (std::uintptr_t address : pages) {
    unsigned char in_core = 0;
    if (::mincore(reinterpret_cast<void*>(address), page, &in_core) == 0 && (in_core & 1) != 0) ++count;
  }
  return count;
}

// The pages of `scatter_small_blocks` resident after the free heap has gone back, the loop's thread
// having ended (or stayed, for the comparison).
int pages_held_after_release(std::chrono::milliseconds idle_end) {
  LocalHttpServer server;
  route_hello(server);
  TransferLoopOptions options;
  options.idle_end = idle_end;
  TransferLoop loop(options);
  std::vector<std::uintptr_t> pages;
  Exchange exchange;
  loop.client().start(get(server, "/hello?m"), exchange.sink(), [&](HttpOutcome outcome) {
    scatter_small_blocks(pages);
    exchange.promise.set_value(std::move(outcome));
  });
  std::optional<HttpOutcome> outcome = exchange.outcome();
  EXPECT_TRUE(outcome && outcome->ok());
  if (idle_end.count() == 0) {
    EXPECT_TRUE(await_loop_threads(0));
  }
  release_free_heap();
  const int held = resident_pages(pages);
  loop.stop();
  return held;
}

TEST(LoopThreadMemory, TheBlocksItsThreadKeptFreedNoLongerHoldTheirPagesOnceTheThreadHasEnded) {
  // Measured in a process of its own: in one that ran other tests first, the loop's thread may take
  // an arena whose pages hold blocks those tests left alive.
  quorvex::testing::expect_in_fresh_process([] {
    const int while_it_runs = pages_held_after_release(std::chrono::hours(1));
    const int once_it_ended = pages_held_after_release(0ms);
    // up to seven blocks of each of the 63 sizes, each its own page
    if (while_it_runs >= 100 && once_it_ended <= while_it_runs / 4) return std::string();
    return "while it runs " + std::to_string(while_it_runs) + " pages, once it ended " + std::to_string(once_it_ended);
  });
}

}  // namespace loop_thread_test
}  // namespace quorvex::http
