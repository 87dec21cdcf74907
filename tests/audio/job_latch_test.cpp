#include "audio/job_latch.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::audio {
namespace {

TEST(JobLatchTest, ReleaseNeverGoesBelowZero) {
  JobLatch latch;
  latch.release();
  EXPECT_EQ(latch.count(), 0U);
  latch.hold();
  latch.release();
  latch.release();
  EXPECT_EQ(latch.count(), 0U);
  latch.hold();
  EXPECT_EQ(latch.count(), 1U);
}

TEST(JobLatchTest, WaitReturnsAtOnceAtZero) {
  JobLatch latch;
  latch.wait();
  SUCCEED();
}

TEST(JobLatchTest, EveryWaiterWakesWhenTheLastJobEnds) {
  JobLatch latch;
  constexpr int kJobs = 8;
  for (int i = 0; i < kJobs; ++i) latch.hold();
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      latch.wait();
      woken.fetch_add(1);
    });
  }
  std::vector<std::thread> jobs;
  for (int i = 0; i < kJobs; ++i) jobs.emplace_back([&] { latch.release(); });
  for (auto& job : jobs) job.join();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken.load(), 4);
  EXPECT_EQ(latch.count(), 0U);
}

}  // namespace
}  // namespace quorvex::audio
