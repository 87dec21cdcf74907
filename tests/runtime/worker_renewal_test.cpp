#include "runtime/runtime.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using IntChannel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, int)>;

// A bound on waits that only keeps a broken runtime from hanging the test; nothing is timed by it.
constexpr auto kHang = 20s;

// Runs body() once on each of `count` workers at once: every handler waits for the others before it
// returns, so `count` of them ran side by side, each on a thread of its own. Returns their kernel
// thread ids (not reused within the test, unlike a joined thread's std::thread::id).
std::set<pid_t> on_each_worker(Runtime& runtime, std::size_t count, const std::function<void()>& body = [] {}) {
  struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<pid_t> ids;
    std::size_t left = 0;
  };
  auto meeting = std::make_shared<Meeting>();
  for (std::size_t i = 0; i < count; ++i) {
    boost::asio::post(runtime.executor(), [meeting, count, body] {
      body();
      std::unique_lock<std::mutex> lock(meeting->mutex);
      meeting->ids.insert(::gettid());
      meeting->changed.notify_all();
      meeting->changed.wait_for(lock, kHang, [&] { return meeting->ids.size() >= count; });
      ++meeting->left;
      meeting->changed.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(meeting->mutex);
  meeting->changed.wait_for(lock, kHang, [&] { return meeting->left == count; });
  return meeting->ids;
}

// Awaits `release` on a context of the test's own (the runtime's workers may all be busy meanwhile);
// nullopt when it never completes (destroyed by a shutdown).
std::optional<std::size_t> await_release(Task<std::size_t> release) {
  boost::asio::io_context local;
  std::optional<std::size_t> renewed;
  boost::asio::co_spawn(local, std::move(release), [&](std::exception_ptr error, std::size_t count) {
    if (!error) renewed = count;
  });
  local.run();
  return renewed;
}

// Workers blocked until opened, from any thread.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t waiting = 0;
  bool opened = false;
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait_for(lock, kHang, [&] { return opened; });
  }
  void await_waiting(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, kHang, [&] { return waiting >= count; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex);
    opened = true;
    changed.notify_all();
  }
};

bool disjoint(const std::set<pid_t>& a, const std::set<pid_t>& b) {
  return std::none_of(a.begin(), a.end(), [&](pid_t id) { return b.count(id) > 0; });
}

// A renewal replaces every worker by a new thread, keeps as many running, runs the work posted while it
// goes on and resumes the tasks suspended across it; the same when every worker is busy as it starts,
// when two start at once, when a shutdown follows it at once from another thread, and after a stop.
TEST(WorkerRenewalTest, EveryWorkerIsReplacedAndTheContextRunsOn) {
  constexpr std::size_t kWorkers = 4;
  enum class Start { Idle, EveryWorkerBusy, TwoAtOnce, ShutdownRightAfter, AfterShutdown };
  struct Case {
    const char* what;
    Start start;
  };
  for (const Case& c : std::vector<Case>{{"idle workers", Start::Idle},
                                         {"every worker busy as it starts", Start::EveryWorkerBusy},
                                         {"two renewals at once", Start::TwoAtOnce},
                                         {"a shutdown from another thread right after", Start::ShutdownRightAfter},
                                         {"after a shutdown", Start::AfterShutdown}}) {
    SCOPED_TRACE(c.what);
    Runtime runtime({.worker_threads = kWorkers, .blocking_threads = 2});
    const std::set<pid_t> before = on_each_worker(runtime, kWorkers);
    ASSERT_EQ(before.size(), kWorkers);

    // A task suspended across the renewal, resumed after it.
    IntChannel channel(runtime.executor(), 1);
    std::promise<pid_t> resumed_on;
    runtime.spawn([&]() -> Task<void> {
      try {
        co_await channel.async_receive(boost::asio::use_awaitable);
        resumed_on.set_value(::gettid());
      } catch (const boost::system::system_error&) {
        // cancelled by a shutdown
      }
    });

    if (c.start == Start::AfterShutdown) {
      runtime.shutdown();
      EXPECT_EQ(await_release(runtime.release_free_heap()), std::optional<std::size_t>(0));
      continue;
    }
    if (c.start == Start::ShutdownRightAfter) {
      Task<std::size_t> release = runtime.release_free_heap();
      std::thread stopper([&] { runtime.shutdown(); });
      const std::optional<std::size_t> renewed = await_release(std::move(release));
      stopper.join();
      if (renewed) {
        EXPECT_LE(*renewed, kWorkers);
      }
      continue;  // the runtime's end joins every thread that ever ran its context, or aborts
    }

    std::atomic<int> posted_ran{0};
    constexpr int kPosted = 2000;
    std::optional<std::size_t> renewed;
    std::optional<std::size_t> second;
    if (c.start == Start::EveryWorkerBusy) {
      Gate gate;
      std::thread busy([&] { on_each_worker(runtime, kWorkers, [&] { gate.wait(); }); });
      gate.await_waiting(kWorkers);
      Task<std::size_t> release = runtime.release_free_heap();
      for (int i = 0; i < kPosted; ++i) boost::asio::post(runtime.executor(), [&] { ++posted_ran; });
      gate.open();
      renewed = await_release(std::move(release));
      busy.join();
    } else if (c.start == Start::TwoAtOnce) {
      Task<std::size_t> first_release = runtime.release_free_heap();
      Task<std::size_t> second_release = runtime.release_free_heap();
      std::thread other([&] { second = await_release(std::move(second_release)); });
      for (int i = 0; i < kPosted; ++i) boost::asio::post(runtime.executor(), [&] { ++posted_ran; });
      renewed = await_release(std::move(first_release));
      other.join();
    } else {
      Task<std::size_t> release = runtime.release_free_heap();
      for (int i = 0; i < kPosted; ++i) boost::asio::post(runtime.executor(), [&] { ++posted_ran; });
      renewed = await_release(std::move(release));
    }

    ASSERT_TRUE(renewed.has_value());
    if (c.start == Start::TwoAtOnce) {
      // The later round renews every thread older than it, the earlier ones included.
      ASSERT_TRUE(second.has_value());
      EXPECT_EQ(*second, kWorkers);
      EXPECT_LE(*renewed, kWorkers);
    } else {
      EXPECT_EQ(*renewed, kWorkers);
    }
    const std::set<pid_t> after = on_each_worker(runtime, kWorkers);
    EXPECT_EQ(after.size(), kWorkers) << "as many workers run side by side as before";
    EXPECT_TRUE(disjoint(before, after)) << "every worker is a new thread";

    // Every handler posted while the renewal went on has run (each before the meeting's that follow).
    on_each_worker(runtime, kWorkers);
    EXPECT_EQ(posted_ran.load(), kPosted);

    channel.try_send(boost::system::error_code{}, 1);
    auto resumed = resumed_on.get_future();
    ASSERT_EQ(resumed.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(after.count(resumed.get()), 1u) << "the suspended task resumed on a new worker";

    // A second renewal renews the replacements in turn.
    EXPECT_EQ(await_release(runtime.release_free_heap()), std::optional<std::size_t>(kWorkers));
    EXPECT_TRUE(disjoint(after, on_each_worker(runtime, kWorkers)));
  }
}

// How many of the pages at `blocks` are resident.
std::size_t resident_pages(const std::vector<char*>& blocks) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  std::set<std::uintptr_t> pages;
  for (char* block : blocks) pages.insert(reinterpret_cast<std::uintptr_t>(block) / page * page);
  std::size_t resident = 0;
  for (std::uintptr_t at : pages) {
    unsigned char in_core = 0;
    if (::mincore(reinterpret_cast<void*>(at), page, &in_core) == 0 && (in_core & 1) != 0) ++resident;
  }
  return resident;
}

// Freed small blocks that each worker's cache keeps pin their pages through a trim; the runtime's
// release renews the workers, their caches go back as they end, and the pages are given back.
TEST(WorkerRenewalTest, TheFreedBlocksTheWorkersKeptGoBackWithTheRelease) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps no per-thread caches of the C library's";
#endif
  constexpr std::size_t kWorkers = 4;
  Runtime runtime({.worker_threads = kWorkers, .blocking_threads = 2});
  std::mutex mutex;
  std::vector<char*> cached;  // the blocks freed on the workers, one a page
  std::vector<char*> fences;  // kept, so that no burst runs into its arena's top
  on_each_worker(runtime, kWorkers, [&] {
    std::vector<char*> blocks;
    std::vector<char*> fillers;
    // Seven blocks of each size the cache keeps, each on a page of its own between fillers.
    for (int round = 0; round < 7; ++round) {
      for (std::size_t bytes = 24; bytes <= 1032; bytes += 16) {
        char* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 'b', bytes);
        blocks.push_back(block);
        char* filler = static_cast<char*>(std::malloc(6000));
        std::memset(filler, 'f', 6000);
        fillers.push_back(filler);
      }
    }
    char* fence = static_cast<char*>(std::malloc(2000));
    for (char* filler : fillers) std::free(filler);
    for (char* block : blocks) std::free(block);
    std::lock_guard<std::mutex> lock(mutex);
    cached.insert(cached.end(), blocks.begin(), blocks.end());
    fences.push_back(fence);
  });
  ASSERT_EQ(cached.size(), kWorkers * 7 * 64);

  malloc_trim(0);
  const std::size_t after_trim = resident_pages(cached);
  const std::optional<std::size_t> renewed = await_release(runtime.release_free_heap());
  const std::size_t after_release = resident_pages(cached);
  for (char* fence : fences) std::free(fence);

  EXPECT_EQ(renewed, std::optional<std::size_t>(kWorkers));
  // The workers' caches hold most of the blocks through the trim (a few of each size may have found a
  // cache already full).
  EXPECT_GT(after_trim, cached.size() / 2) << "of " << cached.size() << " pages";
  EXPECT_LT(after_release, after_trim / 8) << "of " << after_trim << " pages held through the trim";
}

}  // namespace
}  // namespace quorvex::runtime
