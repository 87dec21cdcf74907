// A lent thread's life: it ends once its lease is given back and the work queued or pending on it is
// done, there and in order; a lease taken while it ends, or after, gets a thread that runs; leases
// taken and given back from many threads at once; shutdown while a thread ends.
#include "runtime/thread_leases.h"


#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;

// How many of this process's threads carry a name that starts with `prefix`. A thread starts with the
// name of the thread that made it until it names itself (a blocking thread made for a task's
// run_blocking on a lent thread carries the lent thread's name for a moment), so an exact count of a
// lent thread's name is read once it holds, with `eventually`.
std::size_t threads_named(const std::string& prefix) {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds within = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Where one task started on `executor` runs (nullopt when it did not run within ten seconds).
std::optional<std::thread::id> where_a_task_runs(Runtime& runtime, const Executor& executor) {
  auto ran = std::make_shared<std::promise<std::thread::id>>();
  auto seen = ran->get_future();
  runtime.spawn_on(executor, [&runtime, ran]() -> Task<void> {
    const std::thread::id before = std::this_thread::get_id();
    co_await runtime.run_blocking([] { return 0; });
    ran->set_value(before == std::this_thread::get_id() ? before : std::thread::id());
  });
  if (seen.wait_for(10s) != std::future_status::ready) return std::nullopt;
  return seen.get();
}

// What ran on a lent thread after its lease was given back, in the order it ran.
struct Ran {
  std::mutex mutex;
  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  void note(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(what);
    threads.push_back(std::this_thread::get_id());
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return order.size();
  }
};

// Work queued on a lease's thread behind a running handler, and a task waiting on a timer there, all
// run on that thread in order after the lease is given back (by its owner elsewhere, or by a handler
// on the thread itself, as a turn's task gives its lease back as it ends); the thread ends only then,
// and the next lease of its number gets the same executor on a thread that runs.
TEST(ThreadLeaseLifeTest, AGivenBackThreadRunsWhatIsQueuedOnItInOrderThenEnds) {
  struct Case {
    const char* name;
    bool given_back_on_the_thread;
  };
  const Case cases[] = {{"given back by its owner", false}, {"given back on the lent thread", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
    ThreadLeases leases("ends-");
    auto lease = std::make_shared<std::optional<ThreadLease>>(leases.take(runtime));
    ASSERT_TRUE(lease->has_value());
    const Executor home = (*lease)->executor();
    ASSERT_TRUE(where_a_task_runs(runtime, home).has_value());
    ASSERT_TRUE(eventually([] { return threads_named("ends-0") == 1; }));

    Ran ran;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    boost::asio::post(home, [&ran, opened, lease, c] {
      opened.wait();
      ran.note("first");
      if (c.given_back_on_the_thread) lease->reset();
    });
    for (int i = 0; i < 5; ++i) {
      boost::asio::post(home, [&ran, i] { ran.note("queued " + std::to_string(i)); });
    }
    runtime.spawn_on(home, [&ran]() -> Task<void> {
      co_await sleep_for(50ms);
      ran.note("after a wait");
    });
    if (!c.given_back_on_the_thread) lease->reset();
    open.set_value();
    if (c.given_back_on_the_thread) lease.reset();
    ASSERT_TRUE(eventually([&] { return ran.count() == 7; })) << "the queued work ran";
    ASSERT_TRUE(eventually([] { return threads_named("ends-0") == 0; })) << "the thread ended";
    EXPECT_EQ(leases.held(), 0u);
    {
      std::lock_guard<std::mutex> lock(ran.mutex);
      const std::vector<std::string> expected = {"first",    "queued 0", "queued 1",    "queued 2",
                                                 "queued 3", "queued 4", "after a wait"};
      EXPECT_EQ(ran.order, expected);
      for (const std::thread::id& id : ran.threads) EXPECT_EQ(id, ran.threads.front()) << "all on the lent thread";
    }

    std::optional<ThreadLease> next = leases.take(runtime);
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(next->executor() == home) << "the same executor, on a thread started again";
    const auto again = where_a_task_runs(runtime, next->executor());
    ASSERT_TRUE(again.has_value()) << "the next lease's task ran";
    EXPECT_TRUE(eventually([] { return threads_named("ends-0") == 1; })) << "one thread runs the lease again";
    runtime.shutdown();
  }
}

// A thread given by dedicated_thread (a server's) never ends while the runtime runs, idle or not; a
// lease of the same name holds it too, and giving that back ends nothing.
TEST(ThreadLeaseLifeTest, ADedicatedThreadStaysWhenIdle) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  const auto home = runtime.dedicated_thread("stays-0");
  ASSERT_TRUE(home.has_value());
  ASSERT_TRUE(where_a_task_runs(runtime, *home).has_value());
  ThreadLeases leases("stays-");
  std::optional<ThreadLease> lease = leases.take(runtime);
  ASSERT_TRUE(lease.has_value());
  EXPECT_TRUE(lease->executor() == *home);
  lease.reset();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(eventually([] { return threads_named("stays-0") == 1; }));
  EXPECT_TRUE(where_a_task_runs(runtime, *home).has_value());
  runtime.shutdown();
  EXPECT_TRUE(eventually([] { return threads_named("stays-0") == 0; }));
}

// A lease taken right after the one before was given back, while that one's thread is still ending
// or once it has ended, gets a thread that runs its task; the work of the one before runs first, and
// never beside the next one's.
TEST(ThreadLeaseLifeTest, ALeaseTakenWhileItsThreadEndsGetsAThreadThatRuns) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
  ThreadLeases leases("again-");
  std::atomic<bool> inside{false};
  std::atomic<int> beside{0};
  // A handler that notes whether another handler on the executor runs at the same moment.
  auto alone = [&inside, &beside](std::atomic<bool>* done) {
    return [&inside, &beside, done] {
      if (inside.exchange(true)) ++beside;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      inside = false;
      *done = true;
    };
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // The round before may give its lease back on its thread a moment later.
    ASSERT_TRUE(eventually([&] { return leases.held() == 0; }));
    std::optional<ThreadLease> lease = leases.take(runtime);
    ASSERT_TRUE(lease.has_value());
    std::atomic<bool> first_done{false};
    std::atomic<bool> next_done{false};
    boost::asio::post(lease->executor(), alone(&first_done));
    const Executor home = lease->executor();
    lease.reset();
    if (round % 3 == 0) {
      ASSERT_TRUE(eventually([] { return threads_named("again-0") == 0; })) << "the thread ended";
    }
    std::optional<ThreadLease> next = leases.take(runtime);
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(next->executor() == home);
    boost::asio::post(next->executor(), alone(&next_done));
    ASSERT_TRUE(where_a_task_runs(runtime, next->executor()).has_value()) << "the next lease's task ran";
    EXPECT_TRUE(first_done && next_done);
    if (round % 2 == 0) {
      // Given back from the thread itself, as a turn's task does.
      auto held = std::make_shared<std::optional<ThreadLease>>(std::move(next));
      boost::asio::post(home, [held] { held->reset(); });
    }
  }
  EXPECT_EQ(beside, 0) << "two threads ran the executor at once";
  EXPECT_TRUE(eventually([] { return threads_named("again-") == 0; })) << "every thread ended";
  EXPECT_EQ(leases.held(), 0u);
}

// Leases taken and given back from eight threads at once: two held leases never share a thread, every
// task runs and resumes on its lease's thread, and once all are given back every thread ends.
TEST(ThreadLeaseLifeTest, ManyLeasesAtOnceKeepThreadsOfTheirOwnAndAllEnd) {
  Runtime runtime({.worker_threads = 4, .blocking_threads = 4});
  ThreadLeases leases("many-");
  std::mutex mutex;
  std::map<std::thread::id, int> holders;  // the leases held now, by the thread their task ran on
  std::atomic<int> shared{0};
  std::atomic<int> missed{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < 8; ++t) {
    takers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        std::optional<ThreadLease> lease = leases.take(runtime);
        if (!lease) {
          ++missed;
          return;
        }
        const auto where = where_a_task_runs(runtime, lease->executor());
        if (!where || *where == std::thread::id()) {
          ++missed;
          continue;
        }
        ++ran;
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (++holders[*where] > 1) ++shared;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 3)));
        {
          std::lock_guard<std::mutex> lock(mutex);
          --holders[*where];
        }
        lease.reset();
      }
    });
  }
  for (auto& taker : takers) taker.join();
  EXPECT_EQ(missed, 0) << "a task did not run, or did not resume on its thread";
  EXPECT_EQ(ran, 8 * 40);
  EXPECT_EQ(shared, 0) << "two held leases ran on one thread";
  EXPECT_EQ(leases.held(), 0u);
  EXPECT_TRUE(eventually([] { return threads_named("many-") == 0; })) << "every thread ended";
  runtime.shutdown();
}

// Shutdown while a lent thread ends (its last handler still running, a task on it waiting, or its
// lease still held): the running handler finishes, the waiting task unwinds, every thread is joined
// and a lease given back after shutdown gives back nothing more.
TEST(ThreadLeaseLifeTest, ShutdownWhileALentThreadEndsJoinsIt) {
  enum class Left { a_running_handler, a_waiting_task, a_held_lease };
  struct Case {
    const char* name;
    Left left;
  };
  const Case cases[] = {{"its last handler runs", Left::a_running_handler},
                        {"a task on it waits", Left::a_waiting_task},
                        {"its lease is still held", Left::a_held_lease}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadLeases leases("down-");
    std::optional<ThreadLease> lease;
    std::atomic<bool> handler_done{false};
    std::atomic<bool> unwound{false};
    {
      Runtime runtime({.worker_threads = 2, .blocking_threads = 1, .shutdown_grace = 5000ms});
      lease = leases.take(runtime);
      ASSERT_TRUE(lease.has_value());
      const Executor home = lease->executor();
      std::promise<void> entered;
      auto in = entered.get_future();
      switch (c.left) {
        case Left::a_running_handler:
          boost::asio::post(home, [&handler_done, &entered] {
            entered.set_value();
            std::this_thread::sleep_for(50ms);
            handler_done = true;
          });
          break;
        case Left::a_waiting_task:
        case Left::a_held_lease:
          runtime.spawn_on(home, [&unwound, &entered]() -> Task<void> {
            entered.set_value();
            try {
              co_await sleep_for(1h);
            } catch (const boost::system::system_error& error) {
              if (error.code() == boost::asio::error::operation_aborted) unwound = true;
            }
          });
          break;
      }
      ASSERT_EQ(in.wait_for(10s), std::future_status::ready);
      if (c.left != Left::a_held_lease) lease.reset();
      runtime.shutdown();
      // Joined by now; the system may show an ended thread a moment longer.
      EXPECT_TRUE(eventually([] { return threads_named("down-") == 0; }, 2s)) << "joined by shutdown";
      if (c.left == Left::a_running_handler) {
        EXPECT_TRUE(handler_done);
      }
      if (c.left != Left::a_running_handler) {
        EXPECT_TRUE(unwound);
      }
      EXPECT_FALSE(leases.take(runtime).has_value()) << "none once shut down";
    }
    lease.reset();  // after the runtime is gone
    EXPECT_EQ(leases.held(), 0u);
  }
}

}  // namespace
}  // namespace quorvex::runtime
