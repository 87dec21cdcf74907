#include "runtime/cache_sweep.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "support/thread_cache.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

std::size_t page_bytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::size_t resident_pages(std::uintptr_t begin, std::uintptr_t end) {
  const std::size_t page = page_bytes();
  begin = begin / page * page;
  std::size_t resident = 0;
  for (std::uintptr_t at = begin; at < end; at += page) {
    unsigned char in_core = 0;
    if (::mincore(reinterpret_cast<void*>(at), page, &in_core) == 0 && (in_core & 1) != 0) ++resident;
  }
  return resident;
}

// Rounds of one written block of each size a thread's cache keeps (24 to 1,032 bytes by 16), about nine
// pages a round, made on a thread of their own, with a live block above them so that what a trim gives
// back is their inside pages.
class SmallBurst {
 public:
  static constexpr std::size_t kSizes = 64;

  explicit SmallBurst(std::size_t rounds) : rounds_(rounds) {
    std::thread([&] {
      blocks_.reserve(rounds * kSizes);
      for (std::size_t r = 0; r < rounds; ++r) {
        for (std::size_t size = 0; size < kSizes; ++size) {
          const std::size_t bytes = 24 + 16 * size;
          char* block = static_cast<char*>(std::malloc(bytes));
          std::memset(block, 'a' + static_cast<int>(r % 26), bytes);
          blocks_.push_back(block);
          begin_ = std::min(begin_, reinterpret_cast<std::uintptr_t>(block));
          end_ = std::max(end_, reinterpret_cast<std::uintptr_t>(block) + bytes);
        }
      }
      above_ = std::malloc(64 * 1024);
      std::memset(above_, 'z', 64 * 1024);
    }).join();
  }
  ~SmallBurst() { std::free(above_); }

  std::vector<void*> round(std::size_t r) const { return {blocks_.begin() + r * kSizes, blocks_.begin() + (r + 1) * kSizes}; }
  std::size_t rounds() const { return rounds_; }
  std::size_t resident() const { return resident_pages(begin_, end_); }
  std::size_t pages() const { return (end_ - begin_) / page_bytes(); }

 private:
  std::size_t rounds_;
  std::vector<void*> blocks_;
  std::uintptr_t begin_ = UINTPTR_MAX;
  std::uintptr_t end_ = 0;
  void* above_ = nullptr;
};

// A burst's small blocks freed on the runtime's threads stay in those threads' caches, pinning their
// pages through a trim; the runtime's release of the free heap has every worker and every idle blocking
// thread hand its cache in first, so the trim after it gives those pages back.
TEST(CacheSweepTest, TheRuntimesReleaseGivesBackThePagesItsThreadsCachedBlocksPinned) {
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 1 << 20), 1);
  ASSERT_EQ(mallopt(M_TRIM_THRESHOLD, 4 << 20), 1);
  struct Case {
    const char* what;
    bool on_blocking_threads;  // else on the workers
  };
  for (const Case& c : std::vector<Case>{{"freed on the workers", false}, {"freed on blocking threads", true}}) {
    SCOPED_TRACE(c.what);
    RuntimeOptions options;
    options.worker_threads = 6;
    options.blocking_idle = 60s;  // the blocking threads stay idle, their caches with them
    Runtime runtime(options);
    constexpr std::size_t kJobs = 6;
    constexpr std::size_t kRoundsAJob = 7;  // seven of each size: all a cache of its own takes
    SmallBurst burst(kJobs * kRoundsAJob * 3);
    // Each job frees seven rounds spread over the burst, in one go, on whichever thread runs it; the
    // jobs wait for each other, so they run on as many threads.
    std::latch together(kJobs);
    std::latch done(kJobs);
    for (std::size_t job = 0; job < kJobs; ++job) {
      auto free_rounds = [&, job] {
        together.arrive_and_wait();
        for (std::size_t i = 0; i < kRoundsAJob; ++i) {
          for (void* block : burst.round((job * kRoundsAJob + i) * 3 + 1)) std::free(block);
        }
        done.count_down();
      };
      if (c.on_blocking_threads) {
        boost::asio::post(runtime.serial_executor(), free_rounds);  // a strand of its own each
      } else {
        boost::asio::post(runtime.executor(), free_rounds);
      }
    }
    done.wait();
    std::vector<void*> rest;
    for (std::size_t r = 0; r < burst.rounds(); ++r) {
      if (r % 3 == 1) continue;
      for (void* block : burst.round(r)) rest.push_back(block);
    }
    free_past_thread_caches(rest);
    malloc_trim(0);
    const std::size_t after_trim = burst.resident();
    run_task<void>(runtime, [&] { return runtime.release_free_heap(); });
    const std::size_t after_release = burst.resident();
    // Six threads' seven rounds of about nine pages each stay through the trim alone.
    EXPECT_GE(after_trim, kJobs * kRoundsAJob * 8) << "of " << burst.pages() << " pages";
    // All but a few: the release's own blocks may be cut from the burst's free pages. One thread's cache
    // left out would keep its seven rounds, over 60 pages.
    EXPECT_LE(after_release, 40u) << after_trim << " resident after the trim, of " << burst.pages() << " pages";
  }
}

// The sweep's own order: it finishes once every asked thread has answered, blocks handed in or not, and a
// thread that hands in after it finished does no harm (its blocks are freed on the blocking pool).
TEST(CacheSweepTest, FinishesOnceEveryAskedThreadAnsweredAndTakesALateHandInOnThePool) {
  BlockingPool pool(2, 60s);
  auto sweep = std::make_shared<CacheSweep>(pool.get_executor());
  sweep->ask(3);
  std::thread([&] { sweep->hand_in(); }).join();
  std::thread([&] { sweep->pass(); }).join();
  std::promise<void> finished;
  std::thread finisher([&] {
    sweep->finish(60s);
    finished.set_value();
  });
  auto future = finished.get_future();
  EXPECT_EQ(future.wait_for(50ms), std::future_status::timeout) << "finished with an answer missing";
  std::thread([&] { sweep->hand_in(); }).join();
  EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
  finisher.join();
  // Too late: taken and freed on the pool, and the call returns at once.
  std::thread([&] { sweep->hand_in(); }).join();
  EXPECT_EQ(pool.thread_count(), 1u) << "the late blocks' job started no thread";
}

}  // namespace
}  // namespace quorvex::runtime
