#include "orchestrator/table/job_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::orchestrator::table {
namespace {

using std::chrono::nanoseconds;
using std::chrono::system_clock;

system_clock::time_point at_nanos(long long nanos) {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(nanoseconds(nanos)));
}

TEST(JobClock, ReadingsOfFixedInstants) {
  struct Case {
    long long nanos;
    std::int64_t ms;
    const char* id;
  } cases[] = {
      {0, 0, "wake-0"},
      {1'999'900'000, 1999, "wake-1999900000"},  // truncated, not rounded
      {999'999, 0, "wake-999999"},
      {1'765'000'000'123'456'789, 1'765'000'000'123, "wake-1765000000123456789"},
      {-1, 0, "wake-0"},  // before the epoch
      {-5'000'000'000'000, 0, "wake-0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unix_ms_at(at_nanos(c.nanos)), c.ms) << c.nanos;
    EXPECT_EQ(epoch_nanos_id_at(at_nanos(c.nanos)), c.id) << c.nanos;
  }
}

TEST(JobClock, PresentDayReadings) {
  const std::string id = format_epoch_nanos_id();
  ASSERT_EQ(id.rfind("wake-", 0), 0u);
  EXPECT_EQ(id.size(), 5u + 19u);
  EXPECT_NE(id[5], '0');
  EXPECT_GT(now_unix_ms(), 1'700'000'000'000);
  EXPECT_EQ(epoch_nanos_id_at(at_nanos(42)), epoch_nanos_id_at(at_nanos(42)));
}

}  // namespace
}  // namespace quorvex::orchestrator::table
