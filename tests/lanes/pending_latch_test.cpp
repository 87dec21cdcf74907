#include "lanes/pending_latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace quorvex::lanes {
namespace {

TEST(PendingLatch, ReleaseNeverGoesBelowZeroAndWaitAtZeroReturns) {
  PendingLatch latch;
  release_latch(latch);
  EXPECT_EQ(latch.count(), 0u);
  wait_for_latch_zero(latch);  // returns at once
}

TEST(PendingLatch, WaiterEndsAfterTheLastRelease) {
  PendingLatch latch;
  raise_latch(latch);
  raise_latch(latch);
  std::atomic<bool> finished{false};
  std::thread waiter([&] {
    wait_for_latch_zero(latch);
    finished = true;
  });
  release_latch(latch);
  EXPECT_EQ(latch.count(), 1u);
  EXPECT_FALSE(finished.load());  // cannot have finished: one job is still pending
  release_latch(latch);
  waiter.join();
  EXPECT_TRUE(finished.load());
}

TEST(PendingLatch, FailedLockEndsWaitsAndFreezesTheCount) {
  PendingLatch latch;
  raise_latch(latch);
  EXPECT_THROW(latch.update([](std::uint64_t&) { throw std::runtime_error("job died"); }), std::runtime_error);
  EXPECT_TRUE(latch.failed());
  wait_for_latch_zero(latch);  // returns although one job is counted
  release_latch(latch);
  raise_latch(latch);
  EXPECT_EQ(latch.count(), 1u);
}

}  // namespace
}  // namespace quorvex::lanes
