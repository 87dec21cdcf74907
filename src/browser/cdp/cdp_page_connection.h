#pragma once
// One DevTools session of the agent browser: a page target (or the browser itself), reached over
// the browser's one pipe connection (cdp_pipe.h), with the reader of the events that arrive
// between replies.
//
//   auto page = co_await cdp_open_target(browser, "about:blank", cancel);
//   auto reply = co_await cdp_request(**page, "Runtime.evaluate", {{"expression", "1+1"}});
//   co_await pump_page_events(**page, 120ms);    // events only: loaded flag, console capture
//   co_await close_page(**page);
//
// Every wait ends when the connection's cancellation token is cancelled ("The browser action was
// stopped."), when the session or the browser's connection ends ("CDP connection closed") or when
// a request's time runs out ("CDP timeout waiting for <method>").

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/cdp/cdp_message.h"
#include "browser/cdp/cdp_pipe.h"
#include "browser/cdp/console_entry.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::browser {

inline constexpr std::chrono::milliseconds kCdpRequestTimeout{25'000};
// The error of every wait that ends because the caller stopped the action.
inline constexpr std::string_view kBrowserActionStopped = "The browser action was stopped.";
// The error of every request to a page whose renderer crashed.
inline constexpr std::string_view kPageCrashed = "The page crashed.";
// At most this many console entries are kept per connection (the first ones).
inline constexpr std::size_t kMaxConsoleEntries = 500;

class CdpPageConnection {
 public:
  CdpPageConnection(std::string target_id, std::shared_ptr<CdpSession> session, runtime::CancellationToken cancel);
  ~CdpPageConnection();
  CdpPageConnection(const CdpPageConnection&) = delete;
  CdpPageConnection& operator=(const CdpPageConnection&) = delete;

  // The id under which the browser lists the tab ("" for the browser's own session).
  const std::string& target_id() const { return target_id_; }
  // The session; none once let go (disconnect_page, close_page).
  CdpSession* session() { return session_.get(); }
  void let_go() { session_.reset(); }
  const runtime::CancellationToken& cancel() const { return cancel_; }

  // The event reader: sets `loaded` on "Page.loadEventFired", `download_began` on
  // "Page.downloadWillBegin", `crashed` on "Inspector.targetCrashed" and, while `capture` is on, records console errors, failed assertions
  // and uncaught exceptions.
  void read_event(const CdpMessage& event);

  bool capture = false;  // off when opened
  bool loaded = false;   // a load event arrived (set again by every load)
  bool download_began = false;  // the page started a download (which the browser refuses) instead of leaving
  bool crashed = false;  // the page's renderer crashed: no request is answered any more
  std::vector<ConsoleEntry> console;
  // How long a request waits for its reply.
  std::chrono::milliseconds request_timeout = kCdpRequestTimeout;

 private:
  std::string target_id_;
  std::shared_ptr<CdpSession> session_;
  runtime::CancellationToken cancel_;
};

// Sends {id, method, params} and reads until the reply of that id, handing every other message to
// the event reader; the reply's result, or "CDP connection closed", "CDP timeout waiting for
// <method>", "CDP <method> error: <error>", "The browser action was stopped.", "The page crashed.".
runtime::Task<Result<Json>> cdp_request(CdpPageConnection& page, std::string method, Json params = Json::object());

// One request of a batch sent at once (cdp_requests).
struct CdpCall {
  std::string method;
  Json params = Json::object();
};

// Sends every call at once, in their order, and reads until each has its reply, handing every
// other message to the event reader: one wait for the lot instead of one round trip each. The
// session's browser takes them in that order, so a call that must see what an earlier one did
// may follow it in the batch. Each call's result as cdp_request gives it; once the session ends,
// the action is stopped, the page crashes or the time runs out, every call still unanswered gets
// that error.
runtime::Task<std::vector<Result<Json>>> cdp_requests(CdpPageConnection& page, std::vector<CdpCall> calls);

// Reads and hands to the event reader every message that arrives within `duration`; ends early
// when the session ends or the action is stopped.
runtime::Task<void> pump_page_events(CdpPageConnection& page, std::chrono::milliseconds duration);

// The same, ending as soon as a load event ("Page.loadEventFired") has been read.
runtime::Task<void> pump_page_events_until_load(CdpPageConnection& page, std::chrono::milliseconds duration);

// Sends "Page.close" and returns once its reply (or an error, or the end of the session) has come;
// then lets the session go.
runtime::Task<void> close_page(CdpPageConnection& page);

// Lets the session go without closing the page.
runtime::Task<void> disconnect_page(CdpPageConnection& page);

}  // namespace quorvex::browser
