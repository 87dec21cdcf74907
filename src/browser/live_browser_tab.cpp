#include "browser/live_browser_tab.h"

#include <algorithm>
#include <utility>

#include "browser/agent_browser.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/chat/browser_chat_states.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/page/working_tab_choice.h"

namespace quorvex::browser {

runtime::Task<Result<LaunchedBrowser>> ensure_agent_browser(AgentBrowser& browser, runtime::CancellationToken cancel) {
  auto kind = co_await prepare_agent_browser_profile(browser.process());
  if (!kind) co_return Err(kind);
  co_return co_await launch_agent_browser(browser.process(), *kind, std::move(cancel));
}

bool is_dead_tab_error(std::string_view error) {
  return error == kPageCrashed || error.starts_with("CDP timeout waiting for");
}

runtime::Task<std::string> retire_dead_tab(AgentBrowser& browser, const LaunchedBrowser& launched,
                                           std::string target_id, std::string error) {
  browser.chats().forget_browser_tab(target_id);
  auto closed = co_await cdp_close_target(launched, std::move(target_id), runtime::CancellationToken());
  (void)closed;  // a tab that will not close is forgotten all the same
  co_return std::string(error == kPageCrashed ? kWorkingTabCrashed : kWorkingTabWedged);
}

runtime::Task<Result<LiveBrowserTab>> require_live_browser_tab(AgentBrowser& browser, std::string chat_key,
                                                               runtime::CancellationToken cancel) {
  auto working = browser.chats().working_tab(chat_key);
  if (!working.has_value()) co_return Err(std::string(kNoLiveBrowserTab));
  if (browser.chats().tab_closed(chat_key)) co_return Err(std::string(kBrowserTabClosed));
  auto launched = co_await ensure_agent_browser(browser, cancel);
  if (!launched) co_return Err(launched);
  auto tabs = co_await cdp_list_page_tabs(*launched, cancel);
  if (!tabs) co_return Err(tabs);
  // A working tab the browser no longer lists was closed, also when it was the browser's last one (the
  // user closed it in the browser's window): the model is told so, not that the browser has no tabs.
  bool listed = false;
  for (const BrowserTab& tab : *tabs) listed = listed || tab.id == *working;
  if (!listed) {
    browser.chats().note_tab_closed(*working);
    co_return Err(std::string(kBrowserTabClosed));
  }
  auto chosen = pick_working_tab(*tabs, *working);
  if (!chosen.has_value()) co_return Err(std::string(kCouldNotAttachTab));
  auto page = co_await cdp_attach_target(*launched, chosen->id, cancel);
  if (!page && is_dead_tab_error(page.error())) {
    co_return Err(co_await retire_dead_tab(browser, *launched, chosen->id, page.error()));
  }
  if (!page) {
    // A tab that is being closed is still listed for a moment but takes no session.
    auto again = co_await cdp_list_page_tabs(*launched, cancel);
    bool still_listed = !again || std::any_of(again->begin(), again->end(),
                                              [&](const BrowserTab& tab) { return tab.id == chosen->id; });
    if (!still_listed) {
      browser.chats().note_tab_closed(*working);
      co_return Err(std::string(kBrowserTabClosed));
    }
    co_return Err(page);
  }
  co_return LiveBrowserTab{*launched, std::move(page).value()};
}

runtime::Task<bool> working_tab_still_listed(AgentBrowser& browser, std::string chat_key,
                                             runtime::CancellationToken cancel) {
  auto working = browser.chats().working_tab(chat_key);
  if (!working.has_value() || browser.chats().tab_closed(chat_key)) co_return false;
  auto instance = running_agent_browser(browser.process());
  if (!instance) {
    browser.chats().note_tab_closed(*working);
    co_return false;
  }
  auto tabs = co_await cdp_list_page_tabs(*instance, cancel);
  if (!tabs) co_return false;
  const bool listed =
      std::any_of(tabs->begin(), tabs->end(), [&](const BrowserTab& tab) { return tab.id == *working; });
  if (!listed) browser.chats().note_tab_closed(*working);
  co_return listed;
}

runtime::Task<void> let_go(LiveBrowserTab& tab) {
  if (tab.page) co_await disconnect_page(*tab.page);
}

}  // namespace quorvex::browser
