// Waiting on a result slot for its producer.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "runtime/result_slot.h"

namespace quorvex::runtime {
namespace {

TEST(ResultSlot, WaitsForTheProducer) {
  ResultSlot<std::string> slot;
  slot.put("ready");
  EXPECT_EQ(*wait_for_slot_timeout(slot, std::chrono::hours(1)), std::optional<std::string>("ready"));
  EXPECT_EQ(*wait_for_slot_timeout(slot, std::chrono::milliseconds(1)), std::nullopt);  // taken out before

  std::thread producer([&slot] { slot.put("later"); });
  EXPECT_EQ(*wait_for_slot(slot), "later");
  producer.join();

  slot.poison();
  EXPECT_EQ(wait_for_slot(slot).error(), "Internal desktop state lock failed.");
  EXPECT_EQ(wait_for_slot_timeout(slot, std::chrono::milliseconds(1)).error(),
            "Internal desktop state lock failed.");
}

}  // namespace
}  // namespace quorvex::runtime
