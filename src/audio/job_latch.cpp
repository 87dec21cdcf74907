#include "audio/job_latch.h"

namespace quorvex::audio {

void JobLatch::hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++count_;
}

void JobLatch::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ > 0) --count_;
  }
  zero_.notify_all();
}

void JobLatch::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  zero_.wait(lock, [this] { return count_ == 0; });
}

std::size_t JobLatch::count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

}  // namespace quorvex::audio
