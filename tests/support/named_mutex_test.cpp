#include "support/named_mutex.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(NamedMutexTest, GuardsItsValueAcrossThreads) {
  NamedMutex<int> counter("counter lock", 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        auto guard = counter.lock();
        ASSERT_TRUE(guard.ok());
        ++**guard;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(*counter.lock_or_fatal(), 4000);
  EXPECT_FALSE(counter.poisoned());
}

TEST(NamedMutexTest, ExceptionWhileHoldingPoisonsAndLockReportsTheName) {
  NamedMutex<std::vector<int>> lanes("Chat lane bindings lock failed.");
  std::thread([&] {
    try {
      auto guard = lanes.lock_or_fatal();
      guard->push_back(1);
      throw std::runtime_error("half way");
    } catch (const std::runtime_error&) {
    }
  }).join();
  EXPECT_TRUE(lanes.poisoned());
  auto again = lanes.lock();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Chat lane bindings lock failed.");
}

// A guard taken while an exception is already unwinding (in a destructor)
// and released normally must not poison the mutex.
TEST(NamedMutexTest, LockingDuringUnwindingDoesNotPoison) {
  NamedMutex<int> value("value lock", 0);
  struct TouchOnUnwind {
    NamedMutex<int>& value;
    ~TouchOnUnwind() { ++*value.lock_or_fatal(); }
  };
  try {
    TouchOnUnwind touch{value};
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.poisoned());
  EXPECT_EQ(*value.lock_or_fatal(), 1);
}

TEST(NamedMutexDeathTest, LockOrFatalOnPoisonedLockDiesNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NamedMutex<int> jobs("roduzazed jobs lock");
  try {
    auto guard = jobs.lock_or_fatal();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_DEATH(jobs.lock_or_fatal(), "fatal: roduzazed jobs lock");
}

}  // namespace
}  // namespace quorvex
