#pragma once
// A counting latch: background jobs raise it when they start and release it
// when they end; a blocking worker waits until none is pending. Its lock is
// marked failed when work run under it throws; after that raises and releases
// change nothing and every wait ends at once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvex::lanes {

class PendingLatch {
 public:
  // Runs `change` on the count under the lock and wakes every waiter; an
  // exception marks the lock failed and is passed on. A failed lock skips it.
  void update(const std::function<void(std::uint64_t& count)>& change);
  void wait_for_zero();
  std::uint64_t count() const;
  bool failed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
  bool failed_ = false;
};

using SharedPendingLatch = std::shared_ptr<PendingLatch>;

void raise_latch(PendingLatch& latch);
// One pending job ended; never below zero. Wakes every waiter.
void release_latch(PendingLatch& latch);
// Blocks until the count is zero (run it on a blocking worker).
void wait_for_latch_zero(PendingLatch& latch);

}  // namespace quorvex::lanes
