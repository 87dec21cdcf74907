// Closing the tabs whose pages a folder's AI file policy now hides: a file page a tab shows was
// read before the policy hid it, and would reach the model with the tab's next reading.
#include <utility>
#include <vector>

#include "browser/agent_browser.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/chat/browser_chat_states.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/page/file_pages.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

// The addresses of the frames in a Page.getFrameTree reply, the top frame's first.
void frame_urls(const Json& tree, std::vector<std::string>& urls) {
  if (const Json* frame = find_member(tree, "frame"); frame != nullptr && frame->is_object()) {
    urls.push_back(string_member(*frame, "url"));
  }
  if (const Json* children = array_member(tree, "childFrames")) {
    for (const Json& child : *children) {
      if (child.is_object()) frame_urls(child, urls);
    }
  }
}

bool shows_hidden_file(const std::vector<std::string>& urls, const HiddenFileCheck& hidden) {
  for (const std::string& url : urls) {
    if (ascii_lower(url.substr(0, 5)) != "file:") continue;
    auto path = file_url_path(url);
    if (path && hidden(*path)) return true;
  }
  return false;
}

// The addresses the tab's documents show: its own, and those of its frames when it shows a file page
// (only a file page frames files).
runtime::Task<std::vector<std::string>> tab_document_urls(const LaunchedBrowser& launched, const BrowserTab& tab) {
  std::vector<std::string> urls{tab.url};
  if (ascii_lower(tab.url.substr(0, 5)) != "file:") co_return urls;
  auto page = co_await cdp_attach_target(launched, tab.id, runtime::CancellationToken());
  if (!page) co_return urls;
  if (auto tree = co_await cdp_request(**page, "Page.getFrameTree")) {
    if (const Json* root = find_member(*tree, "frameTree")) frame_urls(*root, urls);
  }
  co_await disconnect_page(**page);
  co_return urls;
}

}  // namespace

runtime::Task<std::size_t> close_tabs_showing_hidden_files(AgentBrowser& browser, HiddenFileCheck hidden) {
  auto instance = running_agent_browser(browser.process());
  if (!instance || !hidden) co_return 0;
  auto tabs = co_await cdp_list_page_tabs(*instance, runtime::CancellationToken());
  if (!tabs) co_return 0;
  std::size_t closed = 0;
  for (const BrowserTab& tab : *tabs) {
    const std::vector<std::string> urls = co_await tab_document_urls(*instance, tab);
    if (!shows_hidden_file(urls, hidden)) continue;
    // The chat that worked in it hears that its tab is no longer open; nothing of the page stays.
    browser.chats().note_tab_closed(tab.id);
    auto gone = co_await cdp_close_target(*instance, tab.id, runtime::CancellationToken());
    (void)gone;  // a tab that will not close is forgotten all the same
    ++closed;
  }
  co_return closed;
}

}  // namespace quorvex::browser
