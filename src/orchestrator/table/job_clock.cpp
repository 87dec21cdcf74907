#include "orchestrator/table/job_clock.h"

#include <algorithm>

namespace quorvex::orchestrator::table {
namespace {

struct EpochSpan {
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;  // within the second, 0 to 999999999
};

EpochSpan span_since_epoch(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
  if (since.count() < 0) return {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  return {seconds.count(), (since - seconds).count()};
}

}  // namespace

std::int64_t unix_ms_at(std::chrono::system_clock::time_point at) {
  const EpochSpan span = span_since_epoch(at);
  return span.seconds * 1000 + span.nanos / 1'000'000;
}

std::int64_t now_unix_ms() { return unix_ms_at(std::chrono::system_clock::now()); }

std::string epoch_nanos_id_at(std::chrono::system_clock::time_point at) {
  const EpochSpan span = span_since_epoch(at);
  // The clock's own count is a 64-bit number of nanoseconds, so the sum cannot overflow.
  std::uint64_t nanos = static_cast<std::uint64_t>(span.seconds) * 1'000'000'000u + static_cast<std::uint64_t>(span.nanos);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(nanos % 10)));
    nanos /= 10;
  } while (nanos != 0);
  std::reverse(digits.begin(), digits.end());
  return "wake-" + digits;
}

std::string format_epoch_nanos_id() { return epoch_nanos_id_at(std::chrono::system_clock::now()); }

}  // namespace quorvex::orchestrator::table
