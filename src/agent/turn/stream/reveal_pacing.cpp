#include "agent/turn/stream/reveal_pacing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex::turn {

double reveal_rate(std::size_t backlog, double factor) {
  const double share = std::min(1.0, static_cast<double>(backlog) / 64.0);
  return (420.0 + 980.0 * share) * factor;
}

std::size_t reveal_step(std::size_t backlog, std::chrono::nanoseconds elapsed, double factor) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double product = std::floor(seconds * reveal_rate(backlog, factor));
  std::size_t step = 0;
  if (product >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    step = std::numeric_limits<std::size_t>::max();
  } else if (product > 0.0) {
    step = static_cast<std::size_t>(product);
  }
  if (elapsed >= std::chrono::milliseconds(16)) step = std::max<std::size_t>(step, 1);
  return std::min(step, backlog);
}

}  // namespace quorvex::turn
