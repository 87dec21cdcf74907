#pragma once
// The typing pace of a stream feed: how many characters of a lane's backlog one step reveals.
// The rate grows with the backlog, from 420 characters a second to 1400 at 64 characters or
// more, times the lane's factor.

#include <chrono>
#include <cstddef>

namespace quorvex::turn {

inline constexpr double kReasoningPaceFactor = 0.78;
inline constexpr double kAssistantPaceFactor = 1.0;
inline constexpr double kFastPaceFactor = 2.2;

// Characters per second for a backlog of this many characters.
double reveal_rate(std::size_t backlog, double factor);

// How far the revealed count of a lane with this backlog moves after `elapsed`: floor(seconds x
// rate), at least 1 once 16 ms have elapsed, never more than the backlog.
std::size_t reveal_step(std::size_t backlog, std::chrono::nanoseconds elapsed, double factor);

}  // namespace quorvex::turn
