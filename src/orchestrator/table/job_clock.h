#pragma once
// Wall-clock readings of a Roduzazed job: millisecond timestamps for its records (members ending in
// `AtMs`) and the time-based ids of its wakes. A clock that reads earlier than the Unix epoch counts
// as the epoch itself.

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvex::orchestrator::table {

// Milliseconds since the Unix epoch, truncated (1.9999 s gives 1999).
std::int64_t now_unix_ms();
std::int64_t unix_ms_at(std::chrono::system_clock::time_point at);

// "wake-" and the nanoseconds since the Unix epoch in plain decimal. Two readings in the same
// nanosecond give the same id.
std::string format_epoch_nanos_id();
std::string epoch_nanos_id_at(std::chrono::system_clock::time_point at);

}  // namespace quorvex::orchestrator::table
