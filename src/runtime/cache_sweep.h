#pragma once
// One emptying of the threads' caches of freed blocks at a burst's end (support/thread_cache.h): each
// thread asked hands in the blocks its cache held, taken out on that thread; then, on a thread that may
// wait, they are freed past every cache and the free heap goes back (support/heap_release.h), the pages
// those blocks pinned with it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "runtime/blocking_pool.h"

namespace quorvex::runtime {

class CacheSweep {
 public:
  // `late` frees what a thread hands in after the sweep has finished.
  explicit CacheSweep(BlockingPool::executor_type late);

  // `count` more threads are asked to hand in (or pass).
  void ask(std::size_t count);
  // On the thread whose cache it is: its cached blocks taken out and handed in. Waits for nothing but a
  // short lock, so a runtime worker may call it.
  void hand_in();
  // An asked thread that will not hand in.
  void pass();
  // Waits until every asked thread has handed in or passed, at most `wait`, then frees the blocks handed
  // in past every cache and gives the free heap back. Once, on a thread that may wait.
  void finish(std::chrono::milliseconds wait);

 private:
  BlockingPool::executor_type late_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::size_t asked_ = 0;     // under mutex_
  std::size_t answers_ = 0;   // under mutex_
  bool finished_ = false;     // under mutex_
  std::vector<void*> blocks_;  // under mutex_
};

}  // namespace quorvex::runtime
