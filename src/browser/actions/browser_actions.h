#pragma once
// The browser tool's actions, one function each; browser_tool_dispatch picks one by name.

#include "browser/actions/browser_action_run.h"

namespace quorvex::browser {

using BrowserActionTask = runtime::Task<BrowserActionOutcome>;

BrowserActionTask inspect_page_action(const BrowserActionRun& run);
BrowserActionTask snapshot_action(const BrowserActionRun& run);
BrowserActionTask read_url_action(const BrowserActionRun& run);
BrowserActionTask page_text_action(const BrowserActionRun& run);
BrowserActionTask click_action(const BrowserActionRun& run);
BrowserActionTask type_action(const BrowserActionRun& run);
BrowserActionTask scroll_action(const BrowserActionRun& run);
BrowserActionTask wait_action(const BrowserActionRun& run);
BrowserActionTask screenshot_action(const BrowserActionRun& run);
BrowserActionTask history_action(const BrowserActionRun& run, int direction);  // -1 back, +1 forward
BrowserActionTask webmcp_action(const BrowserActionRun& run);
BrowserActionTask status_action(const BrowserActionRun& run);
BrowserActionTask release_action(const BrowserActionRun& run);

// The page's text, read with a limit clamped to 1000..40000 characters.
inline constexpr std::size_t kMinPageTextChars = 1000;
inline constexpr std::size_t kMaxPageTextChars = 40000;
inline constexpr std::size_t kDefaultPageTextChars = 12000;

}  // namespace quorvex::browser
