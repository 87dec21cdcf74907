#include "support/time.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using namespace std::chrono;

system_clock::time_point at(sys_days day, milliseconds since_midnight) {
  return time_point_cast<system_clock::duration>(day + since_midnight);
}

TEST(Rfc3339Test, FormatsUtcWithMilliseconds) {
  EXPECT_EQ(format_rfc3339(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
  const auto time = sys_days{2026y / December / 17} + 7h + 48min + 36s + 123456us;
  EXPECT_EQ(format_rfc3339(time_point_cast<system_clock::duration>(time)), "2026-12-17T07:48:36.123Z");
  // Before 1970 the milliseconds still count forwards within the second.
  EXPECT_EQ(format_rfc3339(system_clock::time_point{} - 1ms), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(format_rfc3339(time_point_cast<system_clock::duration>(time), UtcMark::kPlusZeroOffset),
            "2026-12-17T07:48:36.123+00:00");
}

TEST(Rfc3339Test, ParsesZonesAndFractions) {
  const auto base = at(sys_days{2026y / December / 17}, 7h + 48min + 36s);
  struct Case {
    const char* text;
    system_clock::time_point expected;
  };
  const Case cases[] = {
      {"2026-12-17T07:48:36Z", base},
      {"2026-12-17t07:48:36z", base},
      {"2026-12-17 07:48:36Z", base},
      {"2026-12-17T07:48:36.1Z", base + 100ms},
      {"2026-12-17T07:48:36.123Z", base + 123ms},
      {"2026-12-17T07:48:36.123456789Z", base + 123456789ns},
      {"2026-12-17T09:18:36+01:30", base},
      {"2026-12-17T02:48:36-05:00", base},
      {"2026-12-18T00:48:36+17:00", base},
      {"2026-12-17T07:48:36.5+00:00", base + 500ms},
      {"2024-02-29T00:00:00Z", at(sys_days{2024y / February / 29}, 0ms)},
  };
  for (const auto& c : cases) {
    auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(Rfc3339Test, RejectsMalformedText) {
  for (const char* text : {
           "",
           "2026-12-17",
           "2026-12-17T07:48:36",           // no zone
           "2026-12-17T07:48:36.Z",         // dot without digits
           "2026-12-17T07:48:36.1234567890Z",  // ten fraction digits
           "2026-13-01T00:00:00Z",
           "2025-02-29T00:00:00Z",
           "2026-12-17T24:00:00Z",
           "2026-12-17T07:60:00Z",
           "2026-12-17T07:48:36+0100",
           "2026-12-17T07:48:36+01",
           "2026-12-17T07:48:36Z ",
           "2026/12/17T07:48:36Z",
           "2026-12-17X07:48:36Z",
           "+026-12-17T07:48:36Z",
       }) {
    EXPECT_FALSE(parse_rfc3339(text).has_value()) << text;
  }
}

TEST(Rfc3339Test, FormattedTextReadsBackToTheSameMillisecond) {
  const auto now = system_clock::now();
  const auto text = format_rfc3339(now);
  auto parsed = parse_rfc3339(text);
  ASSERT_TRUE(parsed.has_value()) << text;
  EXPECT_EQ(*parsed, floor<milliseconds>(now));
  EXPECT_EQ(format_rfc3339(*parsed), text);
}

TEST(Rfc3339Test, NowAgreesWithTheSystemClock) {
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const auto millis = now_epoch_millis();
  const auto text = now_rfc3339();
  const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_GE(millis, before);
  EXPECT_LE(millis, after);
  auto parsed = parse_rfc3339(text);
  ASSERT_TRUE(parsed.has_value());
  const auto parsed_millis = duration_cast<milliseconds>(parsed->time_since_epoch()).count();
  EXPECT_GE(parsed_millis, before);
  EXPECT_LE(parsed_millis, after);
}

}  // namespace
}  // namespace quorvex
