#pragma once
// A connected DevTools session to the chat's working tab; dropping it leaves the tab open.

#include <memory>
#include <string>
#include <string_view>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/core/launched_browser.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

class AgentBrowser;

struct LiveBrowserTab {
  LaunchedBrowser browser;
  std::unique_ptr<CdpPageConnection> page;
  const std::string& target_id() const { return page->target_id(); }
};

inline constexpr std::string_view kNoLiveBrowserTab =
    "This chat has no live browser tab. Use browser_inspect_page to open one first.";
inline constexpr std::string_view kBrowserTabClosed = "This chat's browser tab is no longer open.";
inline constexpr std::string_view kBrowserHasNoTabs =
    "The agent browser has no open tabs yet. Use browser_inspect_page to open one first.";
inline constexpr std::string_view kCouldNotAttachTab = "Could not attach to an open browser tab.";

// The agent browser up (settled and launched, or the running instance reused).
runtime::Task<Result<LaunchedBrowser>> ensure_agent_browser(AgentBrowser& browser, runtime::CancellationToken cancel);

// Connects to the chat's working tab, starting the browser when needed. A working tab the browser no
// longer lists is forgotten ("This chat's browser tab is no longer open.").
runtime::Task<Result<LiveBrowserTab>> require_live_browser_tab(AgentBrowser& browser, std::string chat_key,
                                                               runtime::CancellationToken cancel);

// Drops the session without closing the tab.
runtime::Task<void> let_go(LiveBrowserTab& tab);

}  // namespace quorvex::browser
