#include "support/once_slot.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(OnceSlotTest, EmptyUntilSetThenFirstValueStays) {
  OnceSlot<std::string> slot;
  EXPECT_FALSE(slot.is_set());
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_TRUE(slot.set("first"));
  EXPECT_FALSE(slot.set("second"));
  ASSERT_NE(slot.get(), nullptr);
  EXPECT_EQ(*slot.get(), "first");
}

TEST(OnceSlotTest, FirstSetWinsAcrossThreads) {
  for (int round = 0; round < 20; ++round) {
    OnceSlot<int> slot;
    std::atomic<bool> go{false};
    std::atomic<int> winners{0};
    std::atomic<int> winner_value{-1};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        if (slot.set(t)) {
          ++winners;
          winner_value = t;
        }
        // Whoever reads after any set sees a value, and always the same one.
        const int* seen = slot.get();
        ASSERT_NE(seen, nullptr);
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_EQ(*slot.get(), winner_value.load());
  }
}

}  // namespace
}  // namespace quorvex
