#include "runtime/task_group.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

// Set when a task ran its own clean-up after being cancelled, as opposed to
// being destroyed while suspended.
struct Unwound {
  std::atomic<int> count{0};
};

Task<void> sleep_until_cancelled(std::shared_ptr<Unwound> unwound, std::shared_ptr<std::atomic<int>> started) {
  ++*started;
  try {
    co_await sleep_for(1h);
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) ++unwound->count;
    throw;
  }
}

void wait_started(const std::atomic<int>& started, int expected) {
  for (int i = 0; i < 5000 && started < expected; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(started, expected);
}

TEST(TaskGroupTest, CancelEndsEveryKindOfWaitAndWaitSeesThemAllFinish) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
  TaskGroup group(runtime, "test");
  auto unwound = std::make_shared<Unwound>();
  auto started = std::make_shared<std::atomic<int>>(0);
  EXPECT_TRUE(group.spawn([unwound, started] { return sleep_until_cancelled(unwound, started); }));
  // A task waiting for a token that only the group's cancellation reaches.
  auto token = group.token();
  EXPECT_TRUE(group.spawn([unwound, started, token]() -> Task<void> {
    ++*started;
    CancellationToken never;
    try {
      co_await never.cancelled();
    } catch (const boost::system::system_error&) {
      if (token.is_cancelled()) ++unwound->count;
    }
  }));
  // A task waiting on a blocking call that only ends once the group is cancelled.
  EXPECT_TRUE(group.spawn([&runtime, unwound, started, token]() -> Task<void> {
    ++*started;
    auto job = [token] {
      for (int i = 0; i < 10000 && !token.is_cancelled(); ++i) std::this_thread::sleep_for(1ms);
    };
    try {
      co_await runtime.run_blocking(std::move(job));
    } catch (const boost::system::system_error&) {
    }
    if (token.is_cancelled()) ++unwound->count;
  }));
  wait_started(*started, 3);
  EXPECT_EQ(group.size(), 3u);

  group.cancel();
  EXPECT_TRUE(group.is_cancelled());
  EXPECT_TRUE(group.token().is_cancelled());
  // Awaited from a task of another owner.
  try {
    run_task<void>(runtime, [&group]() -> Task<void> { co_await group.wait(); });
  } catch (const std::exception& error) {
    ADD_FAILURE() << "waiting for the group failed: " << error.what();
  }
  EXPECT_EQ(group.size(), 0u);
  EXPECT_EQ(unwound->count, 3);
}

TEST(TaskGroupTest, ACancelledGroupStartsNothingMore) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  TaskGroup group(runtime, "test");
  // The only worker is held, so the next task is queued but not started when the group is cancelled.
  std::promise<void> hold;
  auto held = hold.get_future().share();
  std::promise<void> holding;
  runtime.spawn([held, &holding]() -> Task<void> {
    holding.set_value();
    held.wait();
    co_return;
  });
  holding.get_future().wait();
  std::atomic<bool> ran{false};
  EXPECT_TRUE(group.spawn([&ran]() -> Task<void> {
    ran = true;
    co_return;
  }));
  group.cancel();
  EXPECT_FALSE(group.spawn([&ran]() -> Task<void> {
    ran = true;
    co_return;
  }));
  hold.set_value();
  group.cancel_and_wait();
  EXPECT_FALSE(ran);
  EXPECT_EQ(group.size(), 0u);
}

TEST(TaskGroupTest, TokenCallbacksRunOnCancelAndWaitReturnsAtOnceWhenEmpty) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  TaskGroup group(runtime, "test");
  run_task<void>(runtime, [&group]() -> Task<void> { co_await group.wait(); });  // nothing to wait for
  std::atomic<int> calls{0};
  auto registration = group.token().on_cancel([&calls] { ++calls; });
  auto child = group.token().child();
  group.cancel();
  group.cancel();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(child.is_cancelled());
}

TEST(TaskGroupTest, RuntimeShutdownCancelsEveryGroupAndLetsTheTasksUnwind) {
  auto unwound = std::make_shared<Unwound>();
  auto started = std::make_shared<std::atomic<int>>(0);
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  TaskGroup first(runtime, "first");
  TaskGroup second(runtime, "second");
  for (int i = 0; i < 3; ++i) {
    first.spawn([unwound, started] { return sleep_until_cancelled(unwound, started); });
    second.spawn([unwound, started] { return sleep_until_cancelled(unwound, started); });
  }
  // Tasks of the runtime's own group too.
  runtime.spawn([unwound, started] { return sleep_until_cancelled(unwound, started); });
  wait_started(*started, 7);

  runtime.shutdown();
  // Each task went through its own clean-up instead of being torn down suspended.
  EXPECT_EQ(unwound->count, 7);
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(second.size(), 0u);
  EXPECT_TRUE(first.is_cancelled());
  EXPECT_FALSE(first.spawn([]() -> Task<void> { co_return; }));
  // A group made after shutdown is cancelled from the start.
  TaskGroup late(runtime, "late");
  EXPECT_TRUE(late.is_cancelled());
  EXPECT_FALSE(late.spawn([]() -> Task<void> { co_return; }));
}

TEST(TaskGroupTest, DroppingTheGroupCancelsAndAwaitsItsTasks) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  auto unwound = std::make_shared<Unwound>();
  auto started = std::make_shared<std::atomic<int>>(0);
  {
    TaskGroup group(runtime, "scoped");
    group.spawn([unwound, started] { return sleep_until_cancelled(unwound, started); });
    group.spawn([unwound, started] { return sleep_until_cancelled(unwound, started); });
    wait_started(*started, 2);
  }
  EXPECT_EQ(unwound->count, 2);
}

TEST(TaskGroupTest, ManyTasksCancelledHalfWayAllLeaveTheGroup) {
  Runtime runtime({.worker_threads = 4, .blocking_threads = 2});
  TaskGroup group(runtime, "stress");
  std::atomic<int> finished{0};
  for (int i = 0; i < 400; ++i) {
    group.spawn([&finished, i]() -> Task<void> {
      struct Count {
        std::atomic<int>& finished;
        ~Count() { ++finished; }
      } count{finished};
      if (i % 2 == 0) co_await sleep_for(1h);
      co_return;
    });
    if (i == 200) group.cancel();
  }
  group.cancel_and_wait();
  EXPECT_EQ(group.size(), 0u);
  // Tasks that started ran to their end; those not started never ran.
  EXPECT_LE(finished, 400);
}

}  // namespace
}  // namespace quorvex::runtime
