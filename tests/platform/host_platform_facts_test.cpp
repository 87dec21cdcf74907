// The facts about this machine a turn's prompt is given: read from the running system, and the local date
// and time of an instant in the system's time zone.

#include "platform/host_platform_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "testing/env_guard.h"

namespace quorvex::platform {
namespace {

TEST(HostPlatformFacts, ReadsThisMachine) {
  const HostPlatformFacts facts = read_host_platform_facts();
  EXPECT_FALSE(facts.machine.empty());
  EXPECT_EQ(facts.bash_present, access("/bin/bash", X_OK) == 0);
  ASSERT_TRUE(facts.today.has_value());
  EXPECT_GE(facts.today->year, 2024);
  EXPECT_GE(facts.today->month, 1);
  EXPECT_LE(facts.today->month, 12);
  EXPECT_GE(facts.today->day, 1);
  EXPECT_LE(facts.today->day, 31);
  EXPECT_GE(facts.today->weekday, 0);
  EXPECT_LE(facts.today->weekday, 6);
  EXPECT_LE(facts.today->utc_offset_seconds < 0 ? -facts.today->utc_offset_seconds
                                                : facts.today->utc_offset_seconds,
            14 * 3600);
}

// Time zones written as POSIX rules, so no time zone database is needed.
TEST(LocalDateTimeAt, FollowsTheSystemTimeZone) {
  // 2026-12-31T23:50:00Z, a Thursday.
  const auto instant = std::chrono::system_clock::from_time_t(1798761000);
  struct Case {
    const char* zone;
    int year, month, day, weekday, hour, minute;
    long offset;
  };
  const std::vector<Case> cases = {
      {"UTC0", 2026, 12, 31, 4, 23, 50, 0},
      {"IST-5:30", 2027, 1, 1, 5, 5, 20, 19800},
      {"NST+3:30", 2026, 12, 31, 4, 20, 20, -12600},
      {"WEST+0:30", 2026, 12, 31, 4, 23, 20, -1800},
  };
  {
    testing::EnvGuard env;
    for (const Case& c : cases) {
      env.set("TZ", c.zone);
      tzset();
      const auto local = local_date_time_at(instant);
      ASSERT_TRUE(local) << c.zone;
      EXPECT_EQ(local->year, c.year) << c.zone;
      EXPECT_EQ(local->month, c.month) << c.zone;
      EXPECT_EQ(local->day, c.day) << c.zone;
      EXPECT_EQ(local->weekday, c.weekday) << c.zone;
      EXPECT_EQ(local->hour, c.hour) << c.zone;
      EXPECT_EQ(local->minute, c.minute) << c.zone;
      EXPECT_EQ(local->utc_offset_seconds, c.offset) << c.zone;
    }
  }
  tzset();  // the time zone the process had
}

}  // namespace
}  // namespace quorvex::platform
