// The live browser section's text for a chat: the cached text while no browser step happened since
// it was taken and the tab is still open, else a fresh snapshot of the working tab; none when the chat has no readable tab.
#include <utility>

#include "browser/agent_browser.h"
#include "browser/chat/browser_chat_states.h"
#include "browser/live/browser_live_section.h"
#include "browser/page/capture_page_snapshot.h"
#include "browser/live_browser_tab.h"
#include "browser/page/page_ready.h"
#include "support/text.h"

namespace quorvex::browser {

runtime::Task<std::optional<std::string>> mint_browser_live_text(AgentBrowser& browser, std::string chat_key) {
  runtime::CancellationToken never_stopped;
  co_return co_await mint_browser_live_text(browser, std::move(chat_key), never_stopped);
}

runtime::Task<std::optional<std::string>> mint_browser_live_text(AgentBrowser& browser, std::string chat_key,
                                                                 runtime::CancellationToken cancel) {
  std::string chat = quorvex::trimmed(chat_key);
  if (chat.empty() || cancel.is_cancelled()) co_return std::nullopt;
  BrowserChatStates& chats = browser.chats();
  if (!chats.chat_has_working_tab(chat) || chats.tab_closed(chat)) co_return std::nullopt;
  std::vector<std::string> steps = chats.last_steps(chat);
  if (auto cached = chats.cached_live_text(chat, steps)) {
    // No step since the reading, but the tab may have gone meanwhile (the user, the page or a crash
    // closed it): its page is shown only while the browser still lists it.
    if (!co_await working_tab_still_listed(browser, chat, cancel)) co_return std::nullopt;
    co_return render_browser_live_section(steps, *cached);
  }

  auto tab = co_await require_live_browser_tab(browser, chat, cancel);
  if (!tab) co_return std::nullopt;
  auto ready = co_await wait_page_ready(*tab->page, kLiveSectionReadyDeadline);
  if (!ready && ready.error() == kBrowserActionStopped) co_return std::nullopt;
  // a page still loading is read as far as it got
  auto snapshot = co_await capture_page_snapshot(*tab->page, tab->browser.pipe, true);
  co_await let_go(*tab);
  if (!snapshot) co_return std::nullopt;
  chats.store_page_snapshot(chat, tab->target_id(), *snapshot);
  chats.cache_live_text(chat, snapshot->text, steps);
  std::string text = quorvex::trimmed(snapshot->text);
  if (text.empty()) co_return std::nullopt;
  co_return render_browser_live_section(steps, text);
}

}  // namespace quorvex::browser
