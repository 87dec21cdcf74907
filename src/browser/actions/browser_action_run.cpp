#include "browser/actions/browser_action_run.h"

#include <algorithm>
#include <set>
#include <vector>
#include <utility>

#include "browser/cdp/cdp_pipe.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/actions/browser_outcomes.h"
#include "browser/guard/page_guard.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/page/browser_urls.h"
#include "browser/page/file_pages.h"
#include "browser/page/document_identity.h"
#include "browser/page/page_ready.h"
#include "runtime/timer.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

constexpr std::chrono::milliseconds kMaxSettle{10'000};
// How long a tab whose session ended is looked for in the browser's list: 10 checks 50 ms apart.
constexpr int kClosedTabChecks = 10;
constexpr std::chrono::milliseconds kClosedTabCheckPause{50};
// How long an aborted navigation is watched for the download that may have aborted it.
constexpr std::chrono::milliseconds kAbortedDownloadWait{1'000};

const Json* evaluated_value(const Json& reply) {
  const Json* result = find_member(reply, "result");
  return result != nullptr ? find_member(*result, "value") : nullptr;
}

runtime::Task<Result<std::int64_t>> selector_node(CdpPageConnection& page, const std::string& selector) {
  auto quoted = to_json_text(Json(selector));
  if (!quoted) co_return Err(quoted);
  Json params = Json::object();
  params["expression"] = "document.querySelector(" + *quoted + ")";
  params["returnByValue"] = false;
  auto found = co_await cdp_request(page, "Runtime.evaluate", std::move(params));
  if (!found) co_return Err(found);
  if (find_member(*found, "exceptionDetails") != nullptr) co_return Err("Not a valid selector: " + selector);
  const Json* object = find_member(*found, "result");
  std::string object_id = object != nullptr ? string_member(*object, "objectId") : "";
  if (object_id.empty()) co_return Err("No element matches " + selector + ".");
  Json describe = Json::object();
  describe["objectId"] = object_id;
  auto described = co_await cdp_request(page, "DOM.describeNode", std::move(describe));
  if (!described) co_return Err(described);
  const Json* node = find_member(*described, "node");
  const Json* backend = node != nullptr ? find_member(*node, "backendNodeId") : nullptr;
  if (backend == nullptr || !backend->is_number_integer()) co_return Err("No element matches " + selector + ".");
  co_return backend->get<std::int64_t>();
}

// Whether the guard refused the document the popup first asked for; waits (bounded) until the popup
// shows one, which a refused popup does at once (the browser's error page).
runtime::Task<bool> guard_refused_popup(const LiveBrowserTab& popup, std::chrono::steady_clock::time_point until) {
  if (!popup.browser.guard) co_return false;
  PageGuard& guard = *popup.browser.guard;
  while (!guard.top_document(popup.target_id()).shown && std::chrono::steady_clock::now() < until) {
    if (popup.page->cancel().is_cancelled()) co_return false;
    co_await pump_page_events(*popup.page, std::chrono::milliseconds(20));
  }
  co_return guard.top_document(popup.target_id()).refused;
}

}  // namespace

BrowserActionOutcome BrowserActionRun::ok(std::string_view summary) const {
  return browser_action_ok(chats(), action, summary);
}

BrowserActionOutcome BrowserActionRun::failed(std::string_view message) const {
  return browser_action_failed(chats(), action, message);
}

runtime::Task<Result<std::string>> requested_browser_url(const BrowserActionRun& run, std::string_view text) {
  const AgentBrowserSettings& settings = run.browser.process().settings();
  auto url = normalize_browser_url(text, settings.home_dir);
  if (!url) co_return Err(url);
  if (ascii_lower(url->substr(0, 5)) != "file:") co_return url;
  auto path = file_url_path(*url);
  if (!path) co_return Err(std::string(kAddressNotOpen));
  FilePageRules rules{run.request.file_access, settings.app_folders};
  auto check = [rules = std::move(rules), file = *path] { return check_file_page(rules, file); };
  auto checked = co_await run.browser.runtime().run_blocking(std::move(check));
  if (!checked) co_return Err(checked);
  co_return url;
}

void grant_file_access(const BrowserActionRun& run, const LaunchedBrowser& browser, const std::string& target_id) {
  if (browser.guard) browser.guard->grant(target_id, run.request.file_access);
}

runtime::Task<Result<LiveBrowserTab>> open_in_working_tab(const BrowserActionRun& run, const std::string& url,
                                                          std::optional<LaunchedBrowser> ensured) {
  if (!ensured) {
    auto started = co_await ensure_agent_browser(run.browser, run.cancel);
    if (!started) co_return Err(started);
    ensured = std::move(started).value();
  }
  LaunchedBrowser* launched = &*ensured;
  std::unique_ptr<CdpPageConnection> page;
  if (auto working = run.chats().working_tab(run.chat())) {
    auto tabs = co_await cdp_list_page_tabs(*launched, run.cancel);
    if (!tabs) co_return Err(tabs);
    bool listed = std::any_of(tabs->begin(), tabs->end(), [&](const BrowserTab& tab) { return tab.id == *working; });
    if (listed) {
      auto attached = co_await cdp_attach_target(*launched, *working, run.cancel);
      if (attached) {
        page = std::move(attached).value();
      } else if (is_dead_tab_error(attached.error())) {
        // A crashed or wedged tab gives way to a fresh one.
        co_await retire_dead_tab(run.browser, *launched, *working, attached.error());
      } else {
        co_return Err(attached);
      }
    } else {
      run.chats().forget_browser_tab(*working);
    }
  }
  if (!page) {
    // A new tab starts blank and is then navigated, so that once the navigation has answered the tab
    // shows the requested page and never the blank document it was born with.
    auto opened = co_await cdp_create_blank_target(*launched, run.cancel);
    if (!opened) co_return Err(opened);
    page = std::move(opened).value();
    run.chats().bind_working_tab(run.chat(), page->target_id());
  }
  grant_file_access(run, *launched, page->target_id());
  page->loaded = false;
  Json navigate = Json::object();
  navigate["url"] = url;
  auto navigated = co_await cdp_request(*page, "Page.navigate", std::move(navigate));
  if (!navigated && is_dead_tab_error(navigated.error())) {
    // Bounded once: the tab is closed, and the next action opens a fresh one instead of waiting on it.
    const bool crashed = navigated.error() == kPageCrashed;
    co_await retire_dead_tab(run.browser, *launched, page->target_id(), navigated.error());
    co_return Err("Could not open " + url + (crashed ? ": the page crashed." : ": it did not answer in time.") +
                  " Its tab was closed; the next page opens in a fresh one.");
  }
  if (!navigated) co_return Err(navigated);
  if (std::string reason = string_member(*navigated, "errorText"); !reason.empty()) {
    // A navigation the browser aborted may be a download, which the browser refuses: its word comes just
    // after the navigation's answer, and is waited for (bounded) so that this result tells it.
    if (reason == "net::ERR_ABORTED") {
      const auto until = std::chrono::steady_clock::now() + kAbortedDownloadWait;
      while (!page->download_began && std::chrono::steady_clock::now() < until && !run.cancel.is_cancelled()) {
        co_await pump_page_events(*page, std::chrono::milliseconds(50));
      }
    }
    co_await disconnect_page(*page);
    co_return Err("Could not open " + url + ": " + reason);
  }
  co_return LiveBrowserTab{*launched, std::move(page)};
}

CdpCall leaving_watch_call() {
  return CdpCall{"Runtime.evaluate",
                 Json{{"expression",
                       "window.__quorvexLeaving = false;"
                       "addEventListener('beforeunload', () => { window.__quorvexLeaving = true; });"
                       "addEventListener('pageshow', () => { window.__quorvexLeaving = false; });"},
                      {"returnByValue", true}}};
}

Status leaving_watch_of(const Result<Json>& reply) {
  if (!reply) return Err(reply);
  return Status{};
}

runtime::Task<Status> watch_for_leaving(CdpPageConnection& page) {
  CdpCall call = leaving_watch_call();
  co_return leaving_watch_of(co_await cdp_request(page, std::move(call.method), std::move(call.params)));
}

runtime::Task<Result<TabElement>> target_node(const BrowserActionRun& run, LiveBrowserTab& tab,
                                              const std::string& target) {
  auto document = co_await read_document_identity(*tab.page);
  if (!document) co_return Err(document);
  ElementRefResolution ref = run.chats().resolve_element_ref(target, tab.target_id(), *document, run.chat());
  if (ref.kind == ElementRefResolution::Kind::kNode) co_return TabElement{ref.node, std::move(ref.frame_target)};
  if (ref.kind == ElementRefResolution::Kind::kError) co_return Err(ref.error);
  auto node = co_await selector_node(*tab.page, quorvex::trimmed(target));
  if (!node) co_return Err(node);
  co_return TabElement{*node, ""};
}

CdpCall page_place_call() {
  return CdpCall{"Runtime.evaluate",
                 Json{{"expression", "({title: document.title || '', url: location.href || ''})"}, {"returnByValue", true}}};
}

Result<PageTextRead> page_place_of(Result<Json> reply) {
  if (!reply) return Err(reply);
  const Json* value = evaluated_value(*reply);
  if (value == nullptr || !value->is_object()) return Err("The page's address could not be read.");
  return PageTextRead{string_member(*value, "title"), string_member(*value, "url"), ""};
}

runtime::Task<Result<PageTextRead>> read_page_place(CdpPageConnection& page) {
  CdpCall call = page_place_call();
  co_return page_place_of(co_await cdp_request(page, std::move(call.method), std::move(call.params)));
}

runtime::Task<bool> settle_for(const BrowserActionRun& run, std::chrono::milliseconds delay) {
  delay = std::clamp(delay, std::chrono::milliseconds(0), kMaxSettle);
  if (delay.count() == 0) co_return !run.cancel.is_cancelled();
  co_return co_await runtime::until_cancelled(run.cancel, runtime::sleep_for(delay));
}

runtime::Task<Status> after_page_change(const BrowserActionRun& run, LiveBrowserTab& tab,
                                        std::optional<Result<bool>> quiet) {
  // The page answers the action first (a change of its document, or the start of leaving it).
  if (!quiet) quiet = co_await wait_document_quiet(*tab.page);
  if (!*quiet) co_return Err(*quiet);
  const bool ready_at_once = **quiet;
  // A page that began to leave (see watch_for_leaving) is waited for until its next document is in,
  // unless what it began was a download: then it stays.
  const auto until = std::chrono::steady_clock::now() + kPageReadyDeadline;
  while (!ready_at_once && std::chrono::steady_clock::now() < until && !tab.page->download_began) {
    Json params = Json::object();
    params["expression"] = "window.__quorvexLeaving === true";
    params["returnByValue"] = true;
    auto leaving = co_await cdp_request(*tab.page, "Runtime.evaluate", std::move(params));
    if (!leaving) break;
    const Json* value = evaluated_value(*leaving);
    if (value == nullptr || !value->is_boolean() || !value->get<bool>()) break;
    co_await pump_page_events(*tab.page, std::chrono::milliseconds(100));
    if (run.cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  }
  if (!ready_at_once) {
    auto ready = co_await wait_page_ready(*tab.page);
    if (!ready) co_return Err(ready);
  }
  if (!co_await settle_for(run, std::chrono::milliseconds(run.request.delay_ms))) {
    co_return Err(std::string(kBrowserActionStopped));
  }
  co_return Status{};
}

// How many attachments the browser had seen before the action: what came after may be its popups.
std::uint64_t attachments_before(const LiveBrowserTab& tab) {
  return tab.browser.pipe ? tab.browser.pipe->attachments() : 0;
}

// The newest tab the action's page opened (a target=_blank link, window.open) that no chat works in:
// it becomes the chat's working tab, connected and loaded (bounded); none when the page opened none
// or the guard refused what it opened (the refusal is told as the opener's, whose tab the chat keeps,
// brought back to the front).
runtime::Task<std::optional<LiveBrowserTab>> follow_popup(const BrowserActionRun& run, const LiveBrowserTab& opener,
                                                          std::uint64_t since) {
  if (!opener.browser.pipe) co_return std::nullopt;
  const std::set<std::string> working = run.chats().all_working_tab_ids();
  std::vector<AttachedTarget> opened = opener.browser.pipe->pages_opened_by(opener.target_id(), since);
  std::erase_if(opened, [&](const AttachedTarget& target) { return working.contains(target.target_id); });
  if (opened.empty()) co_return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + kPageReadyDeadline;
  auto page = co_await cdp_attach_target(opener.browser, opened.back().target_id, run.cancel);
  if (!page) co_return std::nullopt;
  LiveBrowserTab popup{opener.browser, std::move(page).value()};
  if (co_await guard_refused_popup(popup, until)) {
    co_await let_go(popup);
    // The popup came to the front; the chat's page goes back there, where it takes input at once.
    auto fronted = co_await cdp_request(*opener.page, "Page.bringToFront");
    (void)fronted;
    co_return std::nullopt;
  }
  run.chats().bind_working_tab(run.chat(), popup.target_id());
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  auto ready = co_await wait_page_ready(*popup.page, std::max(left, std::chrono::milliseconds(0)));
  (void)ready;  // a popup still loading is followed as far as it got
  co_return popup;
}

runtime::Task<bool> page_closed_its_tab(const BrowserActionRun& run, const LiveBrowserTab& tab) {
  // A tab the page closes leaves the browser's list a moment after its session ends.
  for (int check = 0; check < kClosedTabChecks; ++check) {
    auto tabs = co_await cdp_list_page_tabs(tab.browser, run.cancel);
    if (!tabs) co_return false;
    const bool listed =
        std::any_of(tabs->begin(), tabs->end(), [&](const BrowserTab& each) { return each.id == tab.target_id(); });
    if (!listed) {
      run.chats().note_tab_closed(tab.target_id());
      co_return true;
    }
    if (!co_await settle_for(run, kClosedTabCheckPause)) co_return false;
  }
  co_return false;
}

}  // namespace quorvex::browser
