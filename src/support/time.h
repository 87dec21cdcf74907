#pragma once
// Timestamps as RFC 3339 text, and the clock in epoch milliseconds.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// UTC with millisecond precision: "2026-12-17T07:48:36.123Z", or with the
// offset written out, "2026-12-17T07:48:36.123+00:00" (the brain store's form).
enum class UtcMark { kZ, kPlusZeroOffset };
std::string format_rfc3339(std::chrono::system_clock::time_point time, UtcMark mark = UtcMark::kZ);
std::string now_rfc3339(UtcMark mark = UtcMark::kZ);

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+hh:mm|-hh:mm)" with 0 to 9
// fraction digits ('t', 'z' and a space for 'T' are accepted too). nullopt
// when the text is not such a timestamp or names an impossible date or time.
std::optional<std::chrono::system_clock::time_point> parse_rfc3339(std::string_view text);

// Milliseconds since 1970-01-01T00:00:00Z.
std::int64_t now_epoch_millis();

}  // namespace quorvex
