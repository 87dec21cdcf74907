#pragma once
// What every browser action works with: the agent browser, the request, the normalised action, the
// chat and the caller's stop; and the steps the actions share (opening a URL in the chat's working
// tab, finding the element a target names, reading where the page is, the settle wait).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/agent_browser.h"
#include "browser/core/browser_action.h"
#include "browser/cdp/page_text.h"
#include "browser/chat/browser_chat_states.h"
#include "browser/live_browser_tab.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

struct BrowserActionRun {
  AgentBrowser& browser;
  const BrowserActionRequest& request;
  std::string action;  // trimmed, lower-cased, "-" as "_"
  runtime::CancellationToken cancel;

  BrowserChatStates& chats() const { return browser.chats(); }
  const std::string& chat() const { return request.chat_key; }
  BrowserActionOutcome ok(std::string_view summary) const;
  BrowserActionOutcome failed(std::string_view message) const;
  // The failure of this result, marked refused when it is the refusal of a file page (ErrorKind::kRefused).
  template <class T>
  BrowserActionOutcome failed(const Result<T>& failure) const {
    BrowserActionOutcome outcome = failed(std::string_view(failure.error()));
    outcome.refused = failure.error_kind() == ErrorKind::kRefused;
    return outcome;
  }
};

// The address the model wrote as the browser is to open it (normalize_browser_url), a file:
// address only when it is open to the chat (check_file_page, whose refusal names why).
runtime::Task<Result<std::string>> requested_browser_url(const BrowserActionRun& run, std::string_view text);

// Gives the tab the files the request's chat may open (guard/page_guard.h).
void grant_file_access(const BrowserActionRun& run, const LaunchedBrowser& browser, const std::string& target_id);

// Opens `url` in the chat's working tab (a new tab, made the working tab, when the chat has none or
// its tab was closed), starting the browser when needed (`ensured`: the caller has just made sure of
// it); the tab has the chat's file access first.
runtime::Task<Result<LiveBrowserTab>> open_in_working_tab(const BrowserActionRun& run, const std::string& url,
                                                          std::optional<LaunchedBrowser> ensured = std::nullopt);

// An element of the chat's tab: its backend DOM node, in the process of the frame target that holds
// it ("" the tab's own, its frames of the same process included).
struct TabElement {
  std::int64_t node = 0;
  std::string frame_target;
};

// The element an [e#] ref (on the page's current document) or a CSS selector names.
runtime::Task<Result<TabElement>> target_node(const BrowserActionRun& run, LiveBrowserTab& tab,
                                              const std::string& target);

// The page's address and title (no text).
runtime::Task<Result<PageTextRead>> read_page_place(CdpPageConnection& page);
// The same as a call to send in a batch (cdp_requests), and the place its reply gives.
CdpCall page_place_call();
Result<PageTextRead> page_place_of(Result<Json> reply);

// Sleeps `delay` (at most 10 s); false when the action was stopped meanwhile.
runtime::Task<bool> settle_for(const BrowserActionRun& run, std::chrono::milliseconds delay);

// Before an action that may make the page leave (a click, a submit): notes in the page when it
// begins to unload, so that after_page_change can wait for the next document.
runtime::Task<Status> watch_for_leaving(CdpPageConnection& page);
// The same as a call to send in a batch (cdp_requests), and whether its reply says it was set.
CdpCall leaving_watch_call();
Status leaving_watch_of(const Result<Json>& reply);

// How many attachments the browser had seen before an action: what came after may be its popups.
std::uint64_t attachments_before(const LiveBrowserTab& tab);

// The newest tab the page of `opener` opened since `since` attachments (a target=_blank link,
// window.open) that no chat works in: it becomes the chat's working tab, connected and loaded
// (bounded); none when the page opened none or the guard refused what it opened (the refusal is told
// as the opener's, whose tab the chat keeps, brought back to the front).
runtime::Task<std::optional<LiveBrowserTab>> follow_popup(const BrowserActionRun& run, const LiveBrowserTab& opener,
                                                          std::uint64_t since);

// After an action failed on its tab: whether that was because the tab closed (the page closed it);
// the chat's tab is then noted closed.
runtime::Task<bool> page_closed_its_tab(const BrowserActionRun& run, const LiveBrowserTab& tab);

// After an action that may have started a navigation: waits for the next document when the page
// began to leave, then until the page is ready, then the request's settle time. `quiet` is the answer
// of the quiet wait (page/page_ready.h) when the action sent it already, behind its last request.
runtime::Task<Status> after_page_change(const BrowserActionRun& run, LiveBrowserTab& tab,
                                        std::optional<Result<bool>> quiet = std::nullopt);

}  // namespace quorvex::browser
