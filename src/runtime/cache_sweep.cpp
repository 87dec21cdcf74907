#include "runtime/cache_sweep.h"

#include <utility>

#include <boost/asio/post.hpp>

#include "support/heap_release.h"
#include "support/thread_cache.h"

namespace quorvex::runtime {

CacheSweep::CacheSweep(BlockingPool::executor_type late) : late_(late) {}

void CacheSweep::ask(std::size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  asked_ += count;
}

void CacheSweep::hand_in() {
  // Taken into a block of the thread's own first (past the cached sizes, so it takes none of them).
  std::vector<void*> taken;
  take_thread_cache(taken);
  std::unique_lock<std::mutex> lock(mutex_);
  ++answers_;
  if (!finished_) {
    blocks_.insert(blocks_.end(), taken.begin(), taken.end());
    lock.unlock();
    answered_.notify_one();
    return;
  }
  lock.unlock();
  // Too late for the sweep: freed past the caches on the blocking pool, with the next release to trim them.
  boost::asio::post(late_, [taken = std::move(taken)]() mutable { free_past_thread_caches(taken); });
}

void CacheSweep::pass() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++answers_;
  }
  answered_.notify_one();
}

void CacheSweep::finish(std::chrono::milliseconds wait) {
  std::vector<void*> blocks;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait_for(lock, wait, [&] { return answers_ >= asked_; });
    finished_ = true;
    blocks.swap(blocks_);
  }
  free_past_thread_caches(blocks);
  release_free_heap();
}

}  // namespace quorvex::runtime
