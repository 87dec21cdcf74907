#include "runtime/timer.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <stdexcept>
#include <string>

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "support/result.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

// Records how a piece of work ended.
struct Probe {
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> aborted{false};
};

Task<int> sleep_then(Probe& probe, std::chrono::milliseconds duration, int value) {
  probe.started = true;
  try {
    co_await sleep_for(duration);
  } catch (const boost::system::system_error&) {
    probe.aborted = true;
    throw;
  }
  probe.finished = true;
  co_return value;
}

Task<void> sleep_void(Probe& probe, std::chrono::milliseconds duration) {
  co_await sleep_then(probe, duration, 0);
}

class TimerTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
};

TEST_F(TimerTest, SleepForCompletes) {
  run_task<void>(runtime_, []() -> Task<void> { co_await sleep_for(1ms); });
}

// A sleep that tells its end: the time passed, or the task cancelled first (by a race it lost, or a token),
// with nothing thrown.
TEST_F(TimerTest, SleepUnlessCancelledTellsWhetherTheTimePassed) {
  EXPECT_TRUE(run_task<bool>(runtime_, []() -> Task<bool> { co_return co_await sleep_unless_cancelled(1ms); }));
  struct Sleeper {
    std::atomic<bool> started{false};
    std::optional<bool> passed;
  };
  const auto sleep_long = [](Sleeper& sleeper) -> Task<bool> {
    sleeper.started = true;
    sleeper.passed = co_await sleep_unless_cancelled(1h);
    co_return true;
  };
  Sleeper raced;
  const auto won = run_task<std::optional<bool>>(
      runtime_, [&]() -> Task<std::optional<bool>> { co_return co_await with_timeout(sleep_long(raced), 5ms); });
  EXPECT_EQ(won, std::nullopt);
  EXPECT_EQ(raced.passed, std::optional<bool>(false));

  CancellationToken token;
  Sleeper stopped;
  std::thread canceller([&] {
    while (!stopped.started) std::this_thread::sleep_for(1ms);
    token.cancel();
  });
  const auto ended = run_task<std::optional<bool>>(runtime_, [&]() -> Task<std::optional<bool>> {
    co_return co_await until_cancelled(token.child(), sleep_long(stopped));
  });
  canceller.join();
  EXPECT_EQ(ended, std::nullopt);
  EXPECT_EQ(stopped.passed, std::optional<bool>(false));
}

TEST_F(TimerTest, WithTimeoutReturnsWorkThatFinishesFirst) {
  Probe probe;
  auto got = run_task<std::optional<int>>(
      runtime_, [&]() -> Task<std::optional<int>> { co_return co_await with_timeout(sleep_then(probe, 1ms, 5), 10s); });
  EXPECT_EQ(got, 5);
  EXPECT_TRUE(probe.finished);
}

TEST_F(TimerTest, WithTimeoutCancelsWorkThatIsTooSlow) {
  Probe probe;
  auto got = run_task<std::optional<int>>(
      runtime_, [&]() -> Task<std::optional<int>> { co_return co_await with_timeout(sleep_then(probe, 1h, 5), 1ms); });
  EXPECT_EQ(got, std::nullopt);
  // The work was stopped, and before with_timeout returned.
  EXPECT_TRUE(probe.aborted);
  EXPECT_FALSE(probe.finished);
}

TEST_F(TimerTest, WithTimeoutOfZeroNeverStartsTheWork) {
  Probe probe;
  auto got = run_task<std::optional<int>>(
      runtime_, [&]() -> Task<std::optional<int>> { co_return co_await with_timeout(sleep_then(probe, 1ms, 5), 0ms); });
  EXPECT_EQ(got, std::nullopt);
  EXPECT_FALSE(probe.started);
}

TEST_F(TimerTest, WithTimeoutForTasksWithoutResult) {
  Probe fast;
  Probe slow;
  auto fast_done = run_task<bool>(runtime_, [&]() -> Task<bool> { co_return co_await with_timeout(sleep_void(fast, 1ms), 10s); });
  auto slow_done = run_task<bool>(runtime_, [&]() -> Task<bool> { co_return co_await with_timeout(sleep_void(slow, 1h), 1ms); });
  EXPECT_TRUE(fast_done);
  EXPECT_FALSE(slow_done);
  EXPECT_TRUE(slow.aborted);
}

TEST_F(TimerTest, WithTimeoutPassesResultsAndExceptionsThrough) {
  auto result = run_task<std::optional<Result<std::string>>>(runtime_, [&]() -> Task<std::optional<Result<std::string>>> {
    co_return co_await with_timeout(runtime_.run_blocking([] { return Result<std::string>(Err("no such file")); }), 10s);
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->error(), "no such file");

  EXPECT_THROW(run_task<std::optional<int>>(runtime_, [&]() -> Task<std::optional<int>> {
                 co_return co_await with_timeout(runtime_.run_blocking([]() -> int { throw std::logic_error("x"); }), 10s);
               }),
               std::logic_error);
}

TEST_F(TimerTest, WithTimeoutDoesNotWaitForABlockingCall) {
  // Shared: the blocking call outlives the test body until it sees the flag.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto got = run_task<std::optional<int>>(runtime_, [&]() -> Task<std::optional<int>> {
    auto wait_for_release = [release] {
      while (!*release) std::this_thread::sleep_for(1ms);
      return 1;
    };
    co_return co_await with_timeout(runtime_.run_blocking(std::move(wait_for_release)), 1ms);
  });
  EXPECT_EQ(got, std::nullopt);
  *release = true;
}

TEST_F(TimerTest, UntilCancelledReturnsWorkThatFinishesFirst) {
  CancellationToken token;
  Probe probe;
  auto got = run_task<std::optional<int>>(
      runtime_, [&]() -> Task<std::optional<int>> { co_return co_await until_cancelled(token, sleep_then(probe, 1ms, 9)); });
  EXPECT_EQ(got, 9);
  EXPECT_FALSE(token.is_cancelled());
}

TEST_F(TimerTest, UntilCancelledStopsWorkWhenTheTokenFires) {
  CancellationToken token;
  Probe probe;
  std::thread canceller([&] {
    while (!probe.started) std::this_thread::sleep_for(1ms);
    token.cancel();
  });
  auto got = run_task<std::optional<int>>(runtime_, [&]() -> Task<std::optional<int>> {
    co_return co_await until_cancelled(token.child(), sleep_then(probe, 1h, 9));
  });
  canceller.join();
  EXPECT_EQ(got, std::nullopt);
  EXPECT_TRUE(probe.aborted);
}

TEST_F(TimerTest, UntilCancelledWithCancelledTokenNeverStartsTheWork) {
  CancellationToken token;
  token.cancel();
  Probe probe;
  Probe void_probe;
  auto got = run_task<std::optional<int>>(
      runtime_, [&]() -> Task<std::optional<int>> { co_return co_await until_cancelled(token, sleep_then(probe, 1ms, 9)); });
  auto finished = run_task<bool>(
      runtime_, [&]() -> Task<bool> { co_return co_await until_cancelled(token, sleep_void(void_probe, 1ms)); });
  EXPECT_EQ(got, std::nullopt);
  EXPECT_FALSE(finished);
  EXPECT_FALSE(probe.started);
  EXPECT_FALSE(void_probe.started);
}

}  // namespace
}  // namespace quorvex::runtime
