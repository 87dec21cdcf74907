#pragma once
// Which of the browser's tabs becomes a working tab.

#include <optional>
#include <string_view>
#include <vector>

#include "browser/cdp/cdp_targets.h"

namespace quorvex::browser {

// The requested tab when it is listed; else the best-ranked non-blank page (https over http over
// file over the rest, the later one on a tie); else the first tab; none for no tabs.
std::optional<BrowserTab> pick_working_tab(const std::vector<BrowserTab>& tabs,
                                           std::optional<std::string_view> requested_id);

}  // namespace quorvex::browser
