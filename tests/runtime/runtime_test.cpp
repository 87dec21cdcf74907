#include "runtime/runtime.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "runtime/hand_off.h"
#include "runtime/thread_leases.h"
#include "runtime/run_task.h"
#include "runtime/timer.h"
#include "support/result.h"
#include "support/stderr_capture.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;
using IntChannel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, int)>;

// Sets a flag when destroyed: shows that a suspended task was torn down.
struct DropFlag {
  std::shared_ptr<std::atomic<bool>> dropped;
  ~DropFlag() {
    if (dropped) *dropped = true;
  }
};

TEST(RuntimeTest, RunBlockingReturnsValuesOfEveryKind) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
  auto value = run_task<int>(runtime, [&]() -> Task<int> { co_return co_await runtime.run_blocking([] { return 41; }) + 1; });
  EXPECT_EQ(value, 42);

  // Results without a default constructor, move-only results and no result.
  auto text = run_task<Result<std::string>>(runtime, [&]() -> Task<Result<std::string>> {
    co_return co_await runtime.run_blocking([] { return Result<std::string>(Err("missing")); });
  });
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "missing");
  auto owned = run_task<std::unique_ptr<int>>(runtime, [&]() -> Task<std::unique_ptr<int>> {
    co_return co_await runtime.run_blocking([] { return std::make_unique<int>(7); });
  });
  EXPECT_EQ(*owned, 7);
  std::atomic<bool> ran{false};
  run_task<void>(runtime, [&]() -> Task<void> { co_await runtime.run_blocking([&] { ran = true; }); });
  EXPECT_TRUE(ran);
}

TEST(RuntimeTest, RunBlockingRethrowsInTheTask) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
  auto message = run_task<std::string>(runtime, [&]() -> Task<std::string> {
    try {
      co_await runtime.run_blocking([]() -> int { throw std::invalid_argument("bad path"); });
    } catch (const std::invalid_argument& error) {
      co_return error.what();
    }
    co_return "no exception";
  });
  EXPECT_EQ(message, "bad path");
  EXPECT_THROW(run_task<void>(runtime, [&]() -> Task<void> {
                 co_await runtime.run_blocking([] { throw std::runtime_error("void too"); });
               }),
               std::runtime_error);
}

TEST(RuntimeTest, RunBlockingRunsOnThePoolAndResumesOnTheRuntime) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  struct Seen {
    bool job_on_runtime = true;
    bool resumed_on_runtime = false;
  };
  auto seen = run_task<Seen>(runtime, [&]() -> Task<Seen> {
    Seen result;
    auto executor = runtime.executor();
    result.job_on_runtime = co_await runtime.run_blocking(
        [&executor] { return executor.target<boost::asio::io_context::executor_type>()->running_in_this_thread(); });
    result.resumed_on_runtime =
        executor.target<boost::asio::io_context::executor_type>()->running_in_this_thread();
    co_return result;
  });
  EXPECT_FALSE(seen.job_on_runtime);
  EXPECT_TRUE(seen.resumed_on_runtime);
}

TEST(RuntimeTest, EscapedExceptionIsWrittenAsDiagnostic) {
  quorvex::testing::StderrCapture capture;
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  runtime.spawn([]() -> Task<void> {
    co_await sleep_for(1ms);
    throw std::runtime_error("workspace vanished");
  });
  const std::string expected = "[desktop] task failed: workspace vanished\n";
  std::string text;
  for (int i = 0; i < 2000 && text.find(expected) == std::string::npos; ++i) {
    std::this_thread::sleep_for(5ms);
    text = capture.peek();
  }
  capture.finish();
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(RuntimeTest, SpawnedTasksRunSideBySideAndMayOwnMoveOnlyState) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  // Two tasks that each wait for the other: this only ends when both run.
  auto to_b = std::make_unique<IntChannel>(runtime.executor(), 1);
  auto to_a = std::make_unique<IntChannel>(runtime.executor(), 1);
  IntChannel& a_to_b = *to_b;
  IntChannel& b_to_a = *to_a;
  std::promise<int> done;
  runtime.spawn([&done, &a_to_b, inbox = std::move(to_a)]() mutable -> Task<void> {
    co_await a_to_b.async_send({}, 1, boost::asio::use_awaitable);
    auto got = co_await inbox->async_receive(boost::asio::use_awaitable);
    done.set_value(got);
  });
  runtime.spawn([&b_to_a, inbox = std::move(to_b)]() mutable -> Task<void> {
    auto got = co_await inbox->async_receive(boost::asio::use_awaitable);
    co_await b_to_a.async_send({}, got + 1, boost::asio::use_awaitable);
  });
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), 2);
}

TEST(RuntimeTest, ShutdownDestroysSuspendedTasksAndIsIdempotent) {
  auto waiting = std::make_shared<std::atomic<bool>>(false);
  auto sleeping = std::make_shared<std::atomic<bool>>(false);
  auto blocked = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> started{0};
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  auto rx = std::make_shared<IntChannel>(runtime.executor(), 1);  // nothing is ever sent
  runtime.spawn([&, rx, flag = waiting]() -> Task<void> {
    DropFlag drop{flag};
    ++started;
    co_await rx->async_receive(boost::asio::use_awaitable);
  });
  runtime.spawn([&, flag = sleeping]() -> Task<void> {
    DropFlag drop{flag};
    ++started;
    co_await sleep_for(1h);
  });
  runtime.spawn([&, flag = blocked]() -> Task<void> {
    DropFlag drop{flag};
    ++started;
    co_await runtime.run_blocking([] { std::this_thread::sleep_for(20ms); });
    co_await sleep_for(1h);
  });
  for (int i = 0; i < 1000 && started < 3; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(started, 3);

  runtime.shutdown();
  EXPECT_TRUE(*waiting);
  EXPECT_TRUE(*sleeping);
  EXPECT_TRUE(*blocked);
  runtime.shutdown();

  std::atomic<bool> ran_after{false};
  runtime.spawn([&]() -> Task<void> {
    ran_after = true;
    co_return;
  });
  std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(ran_after);
}

// A task woken from a thread the runtime does not own may end at once, and its owner may destroy the
// runtime right after, while the waking thread has not yet returned from its wake. Every thread here
// shares one processor and the waking thread runs only when nothing else can, so it is overtaken
// right inside its wake each time: what it does after that must not touch the destroyed runtime.
TEST(RuntimeTest, TheRuntimeMayEndWhileTheThreadThatWokeItsLastTaskIsStillWaking) {
  cpu_set_t all;
  ASSERT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof one, &one), 0);  // the threads made here inherit it
  for (int round = 0; round < 200; ++round) {
    std::promise<std::function<void()>> handed;
    std::thread waker([work = handed.get_future()]() mutable {
      const sched_param idle{};
      ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
      work.get()();
    });
    {
      Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
      std::promise<int> woken;
      runtime.spawn([&woken, &handed]() -> Task<void> {
        auto post = [&handed](std::function<void()> work) { handed.set_value(std::move(work)); };
        auto answer = co_await hand_off(post, [] { return 7; });
        woken.set_value(answer.value_or(0));
      });
      EXPECT_EQ(woken.get_future().get(), 7);
    }
    waker.join();
  }
  EXPECT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof all, &all), 0);
}

// Shutdown cancels the tasks and waits for them while the workers still run:
// each goes through its own clean-up instead of being torn down suspended.
TEST(RuntimeTest, ShutdownLetsCancelledTasksUnwind) {
  std::atomic<int> started{0};
  std::atomic<int> unwound{0};
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  for (int i = 0; i < 4; ++i) {
    runtime.spawn([&]() -> Task<void> {
      ++started;
      try {
        co_await sleep_for(1h);
      } catch (const boost::system::system_error& error) {
        if (error.code() == boost::asio::error::operation_aborted) ++unwound;
      }
    });
  }
  for (int i = 0; i < 5000 && started < 4; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(started, 4);
  runtime.shutdown();
  EXPECT_EQ(unwound, 4);
}

// A dedicated thread runs every task started on it, one thread whatever the task, named and made
// once for its name; its tasks' blocking calls resume there, and shutdown lets them unwind before it
// joins the thread.
TEST(RuntimeTest, ADedicatedThreadRunsItsTasksThereUntilShutdownLetsThemUnwind) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  const auto home = runtime.dedicated_thread("runtime-test");
  ASSERT_TRUE(home.has_value());
  const auto again = runtime.dedicated_thread("runtime-test");
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(*again == *home) << "one thread for one name";
  std::mutex lock;
  std::set<std::thread::id> seen;
  std::atomic<int> ran{0};
  std::atomic<int> off_workers{0};
  std::atomic<int> unwound{0};
  std::atomic<int> named{0};
  for (int i = 0; i < 8; ++i) {
    runtime.spawn_on(*home, [&]() -> Task<void> {
      auto note = [&] {
        std::lock_guard held(lock);
        seen.insert(std::this_thread::get_id());
        if (!runtime.on_worker_thread() && runtime.on_runtime_thread()) ++off_workers;
      };
      note();
      char name[16] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof name);
      if (std::string(name) == "runtime-test") ++named;
      co_await runtime.run_blocking([] { return 1; });
      note();
      ++ran;
      try {
        co_await sleep_for(1h);
      } catch (const boost::system::system_error& error) {
        if (error.code() == boost::asio::error::operation_aborted) ++unwound;
      }
    });
  }
  for (int i = 0; i < 5000 && ran < 8; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(ran, 8);
  runtime.shutdown();
  EXPECT_EQ(unwound, 8);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(off_workers, 16);
  EXPECT_EQ(named, 8);
  EXPECT_FALSE(runtime.dedicated_thread("later").has_value()) << "none once shut down";
}

struct LeasedTaskThread {
  std::thread::id id;
  std::string name;
};

// Where a task started on `executor` runs, and where it resumes after a blocking call.
std::pair<LeasedTaskThread, LeasedTaskThread> where_a_task_on_runs(Runtime& runtime, const Executor& executor) {
  std::promise<std::pair<LeasedTaskThread, LeasedTaskThread>> done;
  auto seen = done.get_future();
  runtime.spawn_on(executor, [&runtime, &done]() -> Task<void> {
    auto here = [] {
      char name[16] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof name);
      return LeasedTaskThread{std::this_thread::get_id(), name};
    };
    const LeasedTaskThread before = here();
    co_await runtime.run_blocking([] { return 0; });
    done.set_value({before, here()});
  });
  if (seen.wait_for(10s) != std::future_status::ready) throw std::runtime_error("the task did not run");
  return seen.get();
}

// Leases held at once get threads of their own (so their owners run in parallel); a lease given back
// (dropped, or moved over) lends its thread to the next owner; a task on a lease's executor runs, and
// resumes after a blocking call, on that one thread; none is lent once the runtime is shut down.
TEST(ThreadLeasesTest, HeldLeasesHaveThreadsOfTheirOwnAndAGivenBackOneIsLentAgain) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  ThreadLeases leases("lease-");
  std::optional<ThreadLease> first = leases.take(runtime);
  std::optional<ThreadLease> second = leases.take(runtime);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->executor() == second->executor());
  EXPECT_EQ(leases.held(), 2u);

  const auto [first_start, first_resumed] = where_a_task_on_runs(runtime, first->executor());
  const auto [second_start, second_resumed] = where_a_task_on_runs(runtime, second->executor());
  EXPECT_EQ(first_start.name, "lease-0");
  EXPECT_EQ(second_start.name, "lease-1");
  EXPECT_EQ(first_start.id, first_resumed.id);
  EXPECT_EQ(second_start.id, second_resumed.id);
  EXPECT_NE(first_start.id, second_start.id);

  const Executor first_home = first->executor();
  first.reset();
  EXPECT_EQ(leases.held(), 1u);
  std::optional<ThreadLease> third = leases.take(runtime);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->executor() == first_home) << "the given-back thread is lent again, none made";

  ThreadLease moved = std::move(*second);
  second.reset();  // a moved-from lease gives nothing back
  EXPECT_EQ(leases.held(), 2u);
  moved = std::move(*third);  // the lease moved over gives its own thread back
  third.reset();
  EXPECT_EQ(leases.held(), 1u);

  runtime.shutdown();
  EXPECT_FALSE(leases.take(runtime).has_value()) << "none once shut down";
  EXPECT_EQ(leases.held(), 1u);
}

// A task stopped while its blocking call runs goes on only once that call has returned, so the call
// may use what the task's frame owns (run_blocking would resume the task at once, with the call still
// running on the frame's objects).
TEST(RuntimeTest, RunBlockingToEndHoldsAStoppedTaskUntilItsCallReturns) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> call_done{false};
  std::atomic<int> call_done_when_resumed{-1};
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  runtime.spawn([&]() -> Task<void> {
    std::string owned = "frame";
    try {
      co_await runtime.run_blocking_to_end([&] {
        entered.set_value();
        released.wait();
        owned += " used";
        call_done = true;
      });
    } catch (const boost::system::system_error&) {
      // Resumed after the stop: the task unwinds from here.
    }
    call_done_when_resumed = call_done.load() ? 1 : 0;
  });
  entered.get_future().wait();
  std::thread stopping([&] { runtime.shutdown(); });
  // Gives the stop time to reach the task first; were it later, the call would simply end first.
  std::this_thread::sleep_for(50ms);
  release.set_value();
  stopping.join();
  EXPECT_EQ(call_done_when_resumed, 1);
}

}  // namespace
}  // namespace quorvex::runtime
