#include "lanes/pending_latch.h"

namespace quorvex::lanes {

void PendingLatch::update(const std::function<void(std::uint64_t& count)>& change) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_) return;
  try {
    change(count_);
  } catch (...) {
    failed_ = true;
    lock.unlock();
    changed_.notify_all();
    throw;
  }
  changed_.notify_all();
}

void PendingLatch::wait_for_zero() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return failed_ || count_ == 0; });
}

std::uint64_t PendingLatch::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

bool PendingLatch::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void raise_latch(PendingLatch& latch) {
  latch.update([](std::uint64_t& count) { ++count; });
}

void release_latch(PendingLatch& latch) {
  latch.update([](std::uint64_t& count) {
    if (count > 0) --count;
  });
}

void wait_for_latch_zero(PendingLatch& latch) { latch.wait_for_zero(); }

}  // namespace quorvex::lanes
