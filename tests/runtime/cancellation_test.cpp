#include "runtime/cancellation.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"
#include "support/stderr_capture.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

TEST(CancellationTokenTest, ParentCancelsChildrenButNotTheOtherWay) {
  CancellationToken parent;
  auto child = parent.child();
  auto grandchild = child.child();
  auto sibling = parent.child();

  child.cancel();
  EXPECT_TRUE(child.is_cancelled());
  EXPECT_TRUE(grandchild.is_cancelled());
  EXPECT_FALSE(parent.is_cancelled());
  EXPECT_FALSE(sibling.is_cancelled());

  parent.cancel();
  EXPECT_TRUE(parent.is_cancelled());
  EXPECT_TRUE(sibling.is_cancelled());
  // A child made from a cancelled token starts cancelled.
  EXPECT_TRUE(parent.child().is_cancelled());
}

TEST(CancellationTokenTest, CopiesShareTheirState) {
  CancellationToken token;
  const CancellationToken copy = token;
  copy.cancel();
  EXPECT_TRUE(token.is_cancelled());
}

TEST(CancellationTokenTest, CallbackRunsOnceHoweverOftenAndFromWhereverCancelled) {
  CancellationToken parent;
  auto child = parent.child();
  std::atomic<int> parent_runs{0};
  std::atomic<int> child_runs{0};
  auto on_parent = parent.on_cancel([&] { ++parent_runs; });
  auto on_child = child.on_cancel([&] { ++child_runs; });

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] { (t % 2 == 0 ? parent : child).cancel(); });
  }
  for (auto& thread : threads) thread.join();
  parent.cancel();
  EXPECT_EQ(parent_runs, 1);
  EXPECT_EQ(child_runs, 1);
}

TEST(CancellationTokenTest, RegistrationOnCancelledTokenRunsAtOnce) {
  CancellationToken token;
  token.cancel();
  int runs = 0;
  auto registration = token.on_cancel([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  token.cancel();
  EXPECT_EQ(runs, 1);
}

TEST(CancellationTokenTest, DroppedRegistrationNeverRuns) {
  CancellationToken token;
  int dropped_runs = 0;
  int reset_runs = 0;
  int kept_runs = 0;
  { auto registration = token.on_cancel([&] { ++dropped_runs; }); }
  auto reset = token.on_cancel([&] { ++reset_runs; });
  reset.reset();
  EXPECT_FALSE(reset.active());
  auto kept = token.on_cancel([&] { ++kept_runs; });
  auto moved = std::move(kept);
  token.cancel();
  EXPECT_EQ(dropped_runs, 0);
  EXPECT_EQ(reset_runs, 0);
  EXPECT_EQ(kept_runs, 1);
}

TEST(CancellationTokenTest, ThrowingCallbackIsReportedAndOthersStillRun) {
  quorvex::testing::StderrCapture capture;
  CancellationToken token;
  int runs = 0;
  auto first = token.on_cancel([] { throw std::runtime_error("kill failed"); });
  auto second = token.on_cancel([&] { ++runs; });
  token.cancel();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(capture.finish(), "[desktop] cancellation callback failed: kill failed\n");
}

TEST(CancellationTokenTest, CancelledCompletesWhenAnotherThreadCancels) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  CancellationToken parent;
  auto child = parent.child();
  std::thread canceller([parent] {
    std::this_thread::sleep_for(5ms);
    parent.cancel();
  });
  run_task<void>(runtime, [&]() -> Task<void> { co_await child.cancelled(); });
  canceller.join();
  EXPECT_TRUE(child.is_cancelled());
  // Already cancelled: completes at once.
  run_task<void>(runtime, [&]() -> Task<void> { co_await child.cancelled(); });
}

TEST(CancellationTokenTest, WaitOnTokenThatIsDroppedEndsWithTheRuntime) {
  std::atomic<bool> started{false};
  {
    Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
    runtime.spawn([&started]() -> Task<void> {
      CancellationToken token;
      started = true;
      co_await token.cancelled();
    });
    for (int i = 0; i < 1000 && !started; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(started);
  }
  // Reaching here without a hang (and, under a leak checker, without a leak)
  // is the assertion.
}

}  // namespace
}  // namespace quorvex::runtime
