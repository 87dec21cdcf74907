#pragma once
// How long the agent browser settles after an action before it reports.

#include <cstdint>
#include <string_view>

#include "agent/tools/browser/browser_input.h"

namespace quorvex::tools {

// "delay_ms" (0..10000) wins; else "delay_seconds" as a number or a decimal text (0..10 seconds, whole
// milliseconds; "NaN" gives 0); else 2000 for navigate, inspect, browse_page and inspect_page, 400 for
// page_text, deepen_page and read_page_text, 0 for every other action.
std::int64_t browser_action_delay_ms(std::string_view action, const BrowserInput& input);

}  // namespace quorvex::tools
