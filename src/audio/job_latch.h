#pragma once
// A count of jobs in flight that a waiter can block on until it is zero: the chunk encodings and
// the chunk transcriptions of a recording. Releasing never takes the count below zero.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quorvex::audio {

class JobLatch {
 public:
  void hold();
  // One job less (never below zero); wakes every waiter.
  void release();
  // Blocks while the count is above zero. Call it on the blocking pool, never on a runtime worker.
  void wait();
  std::size_t count();

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  std::size_t count_ = 0;
};

}  // namespace quorvex::audio
