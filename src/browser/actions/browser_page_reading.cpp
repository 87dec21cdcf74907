// The agent browser's operations beside the tool: reading one page's text for the research tools,
// and closing an idle chat's working tab.
#include <algorithm>
#include <utility>

#include "browser/actions/browser_actions.h"
#include "browser/agent_browser.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/actions/browser_outcomes.h"
#include "browser/page/browser_urls.h"
#include "browser/page/page_ready.h"
#include "runtime/timer.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::browser {
namespace {

constexpr std::chrono::milliseconds kMaxReadSettle{10'000};

BrowserActionTask read_page_text_run(const BrowserActionRun& run, std::string url, std::chrono::milliseconds settle,
                                     std::size_t limit) {
  auto normalized = co_await requested_browser_url(run, url);
  if (!normalized) co_return run.failed(normalized);
  auto tab = co_await open_in_working_tab(run, *normalized);
  if (!tab) co_return run.failed(tab.error());
  auto ready = co_await wait_page_ready(*tab->page);
  if (!ready) co_return run.failed(ready.error());
  if (!co_await settle_for(run, std::min(settle, kMaxReadSettle))) co_return run.failed(kBrowserActionStopped);
  auto read = co_await evaluate_page_text(*tab->page, std::clamp(limit, kMinPageTextChars, kMaxPageTextChars));
  co_await let_go(*tab);
  if (!read) co_return run.failed(read.error());
  std::string shown = is_blank(read->url) ? *normalized : read->url;
  std::string summary = "Read " + shown + "\nTitle: " + (read->title.empty() ? "(untitled)" : read->title) +
                        "\nChars: " + std::to_string(character_count(read->text));
  BrowserActionOutcome outcome = with_page_url_title(run.ok(summary), read->url, read->title);
  outcome.page_text = read->text;
  co_return outcome;
}

}  // namespace

runtime::Task<BrowserActionOutcome> read_browser_page_text(AgentBrowser& browser, std::string url,
                                                           std::chrono::milliseconds settle, std::size_t limit,
                                                           runtime::CancellationToken cancel) {
  BrowserActionRequest request;
  request.action = "read_page_text";
  request.url = url;
  BrowserActionRun run{browser, request, request.action, cancel};
  BrowserActionOutcome outcome;
  try {
    if (cancel.is_cancelled()) {
      outcome = run.failed(kBrowserActionStopped);
    } else {
      outcome = co_await read_page_text_run(run, std::move(url), settle, limit);
    }
  } catch (const std::exception& error) {
    outcome = run.failed("The browser action failed: " + std::string(error.what()));
  }
  co_return outcome;
}

runtime::Task<void> release_idle_browser_tab(AgentBrowser& browser, std::string chat_id) {
  auto working = browser.chats().working_tab(chat_id);
  if (working.has_value()) {
    if (auto instance = running_agent_browser(browser.process())) {
      auto closed = co_await cdp_close_target(*instance, *working, runtime::CancellationToken());
      (void)closed;  // errors are not reported: the tab is forgotten either way
    }
    browser.chats().forget_browser_tab(*working);
  }
  browser.chats().drop(chat_id);
}

}  // namespace quorvex::browser
