// Opening and reading pages: inspect (open and snapshot), snapshot, read_url and page_text.
#include <algorithm>
#include <utility>

#include "browser/actions/browser_actions.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/actions/browser_outcomes.h"
#include "browser/cdp/cdp_pipe.h"
#include "browser/page/browser_urls.h"
#include "browser/page/capture_page_snapshot.h"
#include "browser/page/page_ready.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::browser {
namespace {

constexpr std::string_view kStillLoading =
    "The page did not finish loading within 20 seconds; what it shows so far is in the live browser section.";

runtime::Task<Result<std::string>> requested_url(const BrowserActionRun& run) {
  auto given = non_empty_str(run.request.url);
  if (!given.has_value()) co_return Err("browser_inspect_page requires url.");
  co_return co_await requested_browser_url(run, *given);
}

// Snapshots the tab for the chat and fills the outcome with it.
runtime::Task<Result<BrowserActionOutcome>> snapshot_into(const BrowserActionRun& run, LiveBrowserTab& tab,
                                                          BrowserActionOutcome outcome) {
  auto snapshot = co_await capture_page_snapshot(*tab.page, tab.browser.pipe, true);
  if (!snapshot) co_return Err(snapshot);
  run.chats().store_page_snapshot(run.chat(), tab.target_id(), *snapshot);
  outcome.snapshot = snapshot->text;
  outcome.page_text = snapshot->page_text;
  co_return with_page_url_title(std::move(outcome), snapshot->url, snapshot->title);
}

}  // namespace

BrowserActionTask inspect_page_action(const BrowserActionRun& run) {
  auto url = co_await requested_url(run);
  if (!url) co_return run.failed(url);
  auto launched = co_await ensure_agent_browser(run.browser, run.cancel);
  if (!launched) co_return run.failed(launched.error());
  const std::uint64_t since = launched->pipe ? launched->pipe->attachments() : 0;
  auto tab = co_await open_in_working_tab(run, *url, *launched);
  if (!tab) co_return run.failed(tab.error());
  auto ready = co_await wait_page_ready(*tab->page);
  if (!ready) co_return run.failed(ready.error());
  if (!co_await settle_for(run, std::chrono::milliseconds(run.request.delay_ms))) {
    co_return run.failed(kBrowserActionStopped);
  }
  // A popup the page opened by itself while it loaded is followed as one a click opens.
  std::string opened_popup;
  if (auto popup = co_await follow_popup(run, *tab, since)) {
    auto place = co_await read_page_place(*popup->page);
    opened_popup = "; the page opened a new tab, which is now the working tab: " +
                   (place ? place->url : std::string("a new tab"));
    co_await let_go(*tab);
    *tab = std::move(*popup);
  }
  auto outcome = co_await snapshot_into(run, *tab, run.ok(""));
  co_await let_go(*tab);
  if (!outcome) co_return run.failed(outcome.error());
  std::string line = inspected_summary_line(*url, opened_popup.empty() ? outcome->url.value_or("") : "") + opened_popup;
  run.chats().set_flag(run.chat(), false);
  run.chats().record_step(run.chat(), line);
  run.chats().clear_live_text(run.chat());
  if (*ready == PageReadiness::kStillLoading) co_return run.failed(kStillLoading);
  outcome->summary = line;
  co_return std::move(outcome).value();
}

BrowserActionTask snapshot_action(const BrowserActionRun& run) {
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return run.failed(tab.error());
  auto ready = co_await wait_page_ready(*tab->page);
  if (!ready) co_return run.failed(ready.error());
  auto outcome = co_await snapshot_into(run, *tab, run.ok(""));
  co_await let_go(*tab);
  if (!outcome) co_return run.failed(outcome.error());
  outcome->summary = "Took a snapshot of " + outcome->url.value_or("the page");
  run.chats().record_step(run.chat(), outcome->summary);
  run.chats().clear_live_text(run.chat());
  co_return std::move(outcome).value();
}

BrowserActionTask read_url_action(const BrowserActionRun& run) {
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return run.failed(tab.error());
  auto place = co_await read_page_place(*tab->page);
  co_await let_go(*tab);
  if (!place) co_return run.failed(place.error());
  std::string summary = "URL: " + place->url + "\nTitle: " + (place->title.empty() ? "(untitled)" : place->title);
  co_return with_page_url_title(run.ok(summary), place->url, place->title);
}

BrowserActionTask page_text_action(const BrowserActionRun& run) {
  std::optional<LiveBrowserTab> tab;
  if (non_empty_str(run.request.url).has_value()) {
    auto url = co_await requested_url(run);
    if (!url) co_return run.failed(url);
    auto opened = co_await open_in_working_tab(run, *url);
    if (!opened) co_return run.failed(opened.error());
    tab = std::move(opened).value();
  } else {
    auto live = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
    if (!live) co_return run.failed(live.error());
    tab = std::move(live).value();
  }
  auto changed = co_await after_page_change(run, *tab);
  if (!changed) co_return run.failed(changed.error());
  auto read = co_await evaluate_page_text(*tab->page, kDefaultPageTextChars);
  co_await let_go(*tab);
  if (!read) co_return run.failed(read.error());
  std::string summary = "Read " + read->url + "\nTitle: " + (read->title.empty() ? "(untitled)" : read->title) +
                        "\nChars: " + std::to_string(character_count(read->text));
  run.chats().record_step(run.chat(), "Read the text of " + read->url);
  run.chats().clear_live_text(run.chat());
  BrowserActionOutcome outcome = with_page_url_title(run.ok(summary), read->url, read->title);
  outcome.page_text = read->text;
  co_return outcome;
}

}  // namespace quorvex::browser
