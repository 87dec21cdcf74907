#include "runtime/blocking_pool.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/runtime.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

// Waits, bounded, until the pool has no thread left: every one has been idle for its idle while.
bool wait_until_every_thread_ended(const BlockingPool& pool) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (pool.thread_count() > 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts the jobs running at once and the most seen.
struct Overlap {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  void enter() {
    const int now = ++running;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --running; }
};

// A job posted after every thread has ended starts a thread again, and so does every later one; the
// job runs on a pool thread, never inside the post.
TEST(BlockingPoolTest, WorkPostedAfterEveryThreadEndedStartsAThreadAgain) {
  BlockingPool pool(4, 1ms);
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(wait_until_every_thread_ended(pool)) << "round " << round;
    std::promise<std::pair<bool, std::thread::id>> ran;
    boost::asio::post(pool, [&] { ran.set_value({pool.get_executor().running_in_this_thread(), std::this_thread::get_id()}); });
    auto future = ran.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready) << "round " << round;
    const auto [on_pool, thread] = future.get();
    EXPECT_TRUE(on_pool);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  EXPECT_FALSE(pool.get_executor().running_in_this_thread());
}

// A job arriving while every thread is busy starts another thread, up to the bound and no further;
// the jobs beyond it wait for a thread to be done.
TEST(BlockingPoolTest, AJobArrivingWhileEveryThreadIsBusyStartsAnotherUpToTheBound) {
  BlockingPool pool(3, 10s);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Overlap overlap;
  std::atomic<int> done{0};
  for (int i = 0; i < 12; ++i) {
    boost::asio::post(pool, [&] {
      overlap.enter();
      released.wait();
      overlap.leave();
      ++done;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (overlap.running.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(pool.thread_count(), 3u);
  release.set_value();
  while (done.load() < 12 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(done.load(), 12);
  EXPECT_EQ(overlap.most.load(), 3);
}

// Many posters at once, from threads of their own and from the pool's jobs, while threads end and
// start again (an idle while of nothing): every job runs exactly once, never more than the bound at
// once, and the pool ends with no thread left.
TEST(BlockingPoolTest, ManyPostsAtOnceWhileThreadsEndAndStartEachRunOnce) {
  constexpr int kPosters = 8;
  constexpr int kEach = 2000;
  BlockingPool pool(4, 0ms);
  Overlap overlap;
  std::atomic<int> ran{0};
  std::atomic<int> nested{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        boost::asio::post(pool, [&, i] {
          overlap.enter();
          ++ran;
          if (i % 50 == 0) boost::asio::post(pool, [&] { ++nested; });
          overlap.leave();
        });
        if (i % 500 == 0) std::this_thread::sleep_for(1ms);
      }
    });
  }
  for (auto& poster : posters) poster.join();
  const int nested_expected = kPosters * (kEach / 50);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while ((ran.load() < kPosters * kEach || nested.load() < nested_expected) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(ran.load(), kPosters * kEach);
  EXPECT_EQ(nested.load(), nested_expected);
  EXPECT_LE(overlap.most.load(), 4);
  EXPECT_TRUE(wait_until_every_thread_ended(pool));
}

// stop() lets the running job finish and ends the threads; a queued job and one posted after the
// stop never run, and shutdown() destroys them (and a strand's queued handlers) without running them.
TEST(BlockingPoolTest, StopFinishesTheRunningJobAndShutdownDropsTheQueuedOnes) {
  BlockingPool pool(1, 10s);
  std::promise<void> started;
  std::promise<void> release;
  std::atomic<bool> finished{false};
  boost::asio::post(pool, [&] {
    started.set_value();
    release.get_future().wait();
    finished = true;
  });
  started.get_future().wait();
  // Each queued job holds a copy of the token: its use count says how many are still kept.
  auto token = std::make_shared<int>(0);
  std::atomic<int> ran_after{0};
  auto serial = boost::asio::make_strand(pool.get_executor());
  boost::asio::post(pool, [&ran_after, token] { ++ran_after; });
  boost::asio::post(serial, [&ran_after, token] { ++ran_after; });
  std::thread stopper([&] {
    pool.stop();
    pool.join();
  });
  std::this_thread::sleep_for(20ms);
  release.set_value();
  stopper.join();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(pool.thread_count(), 0u);
  boost::asio::post(pool, [&ran_after, token] { ++ran_after; });
  EXPECT_EQ(token.use_count(), 4);
  pool.shutdown();
  EXPECT_EQ(token.use_count(), 1);
  boost::asio::post(pool, [&ran_after, token] { ++ran_after; });
  boost::asio::post(serial, [&ran_after, token] { ++ran_after; });
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(ran_after.load(), 0);
}

// A serial executor keeps its jobs in order and one at a time, never on a runtime worker, while the
// pool's threads end between its jobs (an idle while of a millisecond) and while several threads
// post to it at once.
TEST(BlockingPoolTest, ASerialExecutorKeepsItsOrderAcrossThreadEnds) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 4, .blocking_idle = 1ms});
  SerialExecutor serial = runtime.serial_executor();
  Overlap overlap;
  std::mutex mutex;
  std::vector<std::vector<int>> seen(4);  // under mutex: each poster's jobs in the order they ran
  std::atomic<int> off_the_pool{0};
  std::atomic<int> done{0};
  auto job = [&](int poster, int seq) {
    return [&, poster, seq] {
      overlap.enter();
      if (runtime.on_worker_thread() || !runtime.on_runtime_thread()) ++off_the_pool;
      {
        std::lock_guard lock(mutex);
        seen[poster].push_back(seq);
      }
      if (seq % 7 == 0) std::this_thread::sleep_for(200us);
      overlap.leave();
      ++done;
    };
  };
  // One poster with pauses longer than the idle while, so the strand's jobs land on new threads.
  for (int seq = 0; seq < 30; ++seq) {
    boost::asio::post(serial, job(0, seq));
    if (seq % 3 == 0) std::this_thread::sleep_for(5ms);
  }
  // Three at once, one of them a task on the runtime's workers.
  std::vector<std::thread> posters;
  for (int p = 1; p <= 2; ++p) {
    posters.emplace_back([&, p] {
      for (int seq = 0; seq < 500; ++seq) {
        boost::asio::post(serial, job(p, seq));
        if (seq % 100 == 0) std::this_thread::sleep_for(3ms);
      }
    });
  }
  run_task<void>(runtime, [&]() -> Task<void> {
    for (int seq = 0; seq < 500; ++seq) boost::asio::post(serial, job(3, seq));
    co_return;
  });
  for (auto& poster : posters) poster.join();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (done.load() < 1530 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(done.load(), 1530);
  EXPECT_EQ(overlap.most.load(), 1);
  EXPECT_EQ(off_the_pool.load(), 0);
  std::lock_guard lock(mutex);
  for (std::size_t poster = 0; poster < seen.size(); ++poster) {
    const std::size_t count = poster == 0 ? 30 : 500;
    ASSERT_EQ(seen[poster].size(), count) << "poster " << poster;
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[poster][i], int(i)) << "poster " << poster;
  }
}

// The runtime's stop order with a pool whose threads come and go: the task unwinds, a blocking call
// that runs when shutdown begins finishes before shutdown returns (the cancelled task has gone on
// without it), and nothing posted to the pool or a serial executor runs afterwards, so what the
// calls use (a store) may close then.
TEST(BlockingPoolTest, ShutdownEndsTheTasksAndTheirCallsBeforeItReturns) {
  for (int run = 0; run < 20; ++run) {
    auto store_closed = std::make_shared<std::atomic<bool>>(false);
    auto used_after_close = std::make_shared<std::atomic<int>>(0);
    auto unwound = std::make_shared<std::atomic<bool>>(false);
    auto use_store = [store_closed, used_after_close] {
      if (store_closed->load()) ++*used_after_close;
    };
    {
      Runtime runtime({.worker_threads = 2, .blocking_threads = 2, .blocking_idle = std::chrono::milliseconds(run % 3)});
      SerialExecutor serial = runtime.serial_executor();
      std::promise<void> calling;
      runtime.spawn([&, use_store, unwound]() -> Task<void> {
        struct Unwinds {
          std::shared_ptr<std::atomic<bool>> flag;
          ~Unwinds() { *flag = true; }
        } unwinds{unwound};
        bool first = true;
        for (;;) {
          auto call = [use_store, &calling, first] {
            if (first) calling.set_value();
            std::this_thread::sleep_for(2ms);
            use_store();
          };
          co_await runtime.run_blocking(std::move(call));
          first = false;
          boost::asio::post(serial, use_store);
        }
      });
      calling.get_future().wait();
      std::thread foreign([&] {
        for (int i = 0; i < 200; ++i) boost::asio::post(serial, use_store);
      });
      runtime.shutdown();
      store_closed->store(true);
      foreign.join();
      for (int i = 0; i < 10; ++i) boost::asio::post(serial, use_store);
    }
    EXPECT_TRUE(unwound->load()) << "run " << run;
    EXPECT_EQ(used_after_close->load(), 0) << "run " << run;
  }
}

}  // namespace
}  // namespace quorvex::runtime
