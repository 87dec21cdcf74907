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
inline constexpr std::string_view kWorkingTabCrashed =
    "The page crashed, so this chat's browser tab was closed. Use browser_inspect_page to open a page again.";
inline constexpr std::string_view kWorkingTabWedged =
    "This chat's browser tab stopped answering, so it was closed. Use browser_inspect_page to open a page again.";

// Whether an error says the tab is past use: its page crashed, or it did not answer in time.
bool is_dead_tab_error(std::string_view error);

// Closes a tab that is past use and forgets it as any chat's working tab; the text that tells the
// model why (kWorkingTabCrashed, kWorkingTabWedged).
runtime::Task<std::string> retire_dead_tab(AgentBrowser& browser, const LaunchedBrowser& launched,
                                           std::string target_id, std::string error);

// The agent browser up (settled and launched, or the running instance reused).
runtime::Task<Result<LaunchedBrowser>> ensure_agent_browser(AgentBrowser& browser, runtime::CancellationToken cancel);

// Connects to the chat's working tab, starting the browser when needed. A working tab the browser no
// longer lists is noted closed ("This chat's browser tab is no longer open.", for every action on it
// until a page opens in a fresh tab); one whose page crashed or
// that does not answer is closed and forgotten (retire_dead_tab).
runtime::Task<Result<LiveBrowserTab>> require_live_browser_tab(AgentBrowser& browser, std::string chat_key,
                                                               runtime::CancellationToken cancel);

// Whether the running browser still lists the chat's working tab; never starts the browser. A tab it no
// longer lists, or a browser that no longer runs, is noted closed as require_live_browser_tab notes it;
// a browser that does not answer the question leaves the tab as it was and reads as not listed.
runtime::Task<bool> working_tab_still_listed(AgentBrowser& browser, std::string chat_key,
                                             runtime::CancellationToken cancel);

// Drops the session without closing the tab.
runtime::Task<void> let_go(LiveBrowserTab& tab);

}  // namespace quorvex::browser
