#pragma once
// How long a step of a job run took, as its wake records carry it.

#include <chrono>
#include <cstdint>

namespace quorvex::orchestrator::run {

using RunClock = std::chrono::steady_clock;

// Whole milliseconds since `start` on the monotonic clock.
inline std::uint64_t whole_ms_since(RunClock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(RunClock::now() - start).count());
}

}  // namespace quorvex::orchestrator::run
