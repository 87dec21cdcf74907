#include "runtime/async_mutex.h"

#include <atomic>
#include <future>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

class AsyncMutexTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 4, .blocking_threads = 2}};
};

Task<void> yield() {
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
}

// Each task reads the counter, awaits, then writes it back: without the
// mutex increments get lost.
TEST_F(AsyncMutexTest, ExcludesAcrossAwaits) {
  AsyncMutex mutex;
  int counter = 0;
  constexpr int kTasks = 4;
  constexpr int kRounds = 25;
  std::atomic<int> finished{0};
  std::promise<void> all_done;
  for (int t = 0; t < kTasks; ++t) {
    runtime_.spawn([&]() -> Task<void> {
      for (int i = 0; i < kRounds; ++i) {
        auto guard = co_await mutex.lock();
        const int seen = counter;
        if (i % 2 == 0) {
          co_await yield();
        } else {
          co_await runtime_.run_blocking([] {});
        }
        counter = seen + 1;
      }
      if (++finished == kTasks) all_done.set_value();
    });
  }
  ASSERT_EQ(all_done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(counter, kTasks * kRounds);
}

TEST_F(AsyncMutexTest, WaitersAreServedInArrivalOrder) {
  AsyncMutex mutex;
  auto order = run_task<std::vector<int>>(runtime_, [&]() -> Task<std::vector<int>> {
    auto executor = co_await boost::asio::this_coro::executor;
    std::vector<int> served;
    int entered = 0;
    int done = 0;
    auto holder = co_await mutex.lock();
    // All on this task's strand: they start in spawn order and each queues
    // itself before the next one runs.
    for (int i = 0; i < 5; ++i) {
      auto waiter = [&, i]() -> Task<void> {
        ++entered;
        auto guard = co_await mutex.lock();
        served.push_back(i);
        co_await yield();
        ++done;
      };
      boost::asio::co_spawn(executor, std::move(waiter), boost::asio::detached);
    }
    while (entered < 5) co_await yield();
    holder.release();
    while (done < 5) co_await yield();
    co_return served;
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(AsyncMutexTest, CancelledWaiterDoesNotTakeTheMutex) {
  AsyncMutex mutex;
  auto outcome = run_task<bool>(runtime_, [&]() -> Task<bool> {
    auto holder = co_await mutex.lock();
    auto timed_out = co_await with_timeout(mutex.lock(), 1ms);
    if (timed_out) co_return false;
    holder.release();
    // Free again: the cancelled waiter left no claim behind.
    auto again = mutex.try_lock();
    co_return again.has_value();
  });
  EXPECT_TRUE(outcome);
}

TEST_F(AsyncMutexTest, TryLockAndGuardedValue) {
  AsyncMutex mutex;
  auto first = mutex.try_lock();
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(mutex.try_lock().has_value());
  first->release();
  EXPECT_FALSE(first->owns_lock());
  EXPECT_TRUE(mutex.try_lock().has_value());

  AsyncMutexGuarded<std::vector<int>> sessions;
  auto size = run_task<std::size_t>(runtime_, [&]() -> Task<std::size_t> {
    {
      auto guard = co_await sessions.lock();
      guard->push_back(1);
      co_await yield();
      guard->push_back(2);
    }
    auto guard = co_await sessions.lock();
    co_return guard->size();
  });
  EXPECT_EQ(size, 2u);
}

}  // namespace
}  // namespace quorvex::runtime
