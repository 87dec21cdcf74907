#include "agent/tools/browser/browser_action_delay.h"

#include <algorithm>
#include <cmath>

namespace quorvex::tools {
namespace {

constexpr std::int64_t kMaxDelayMs = 10'000;
constexpr double kMaxDelaySeconds = 10.0;

}  // namespace

std::int64_t browser_action_delay_ms(std::string_view action, const BrowserInput& input) {
  if (input.delay_ms) return std::clamp<std::int64_t>(*input.delay_ms, 0, kMaxDelayMs);
  if (const std::optional<double>& seconds = input.delay_seconds) {
    if (std::isnan(*seconds)) return 0;
    return static_cast<std::int64_t>(std::clamp(*seconds, 0.0, kMaxDelaySeconds) * 1000.0);
  }
  if (action == "navigate" || action == "inspect" || action == "browse_page" || action == "inspect_page") return 2000;
  if (action == "page_text" || action == "deepen_page" || action == "read_page_text") return 400;
  return 0;
}

}  // namespace quorvex::tools
