#pragma once
// One DevTools session over a WebSocket: a page target of the agent browser (or the browser target
// itself), with the reader of the events that arrive between replies.
//
//   auto page = co_await cdp_open_target(browser, "about:blank", cancel);
//   auto reply = co_await cdp_request(**page, "Runtime.evaluate", {{"expression", "1+1"}});
//   co_await pump_page_events(**page, 120ms);    // events only: loaded flag, console capture
//   co_await close_page(**page);
//
// Every wait ends when the connection's cancellation token is cancelled ("The browser action was
// stopped."), when the connection ends ("CDP connection closed") or when a request's time runs out
// ("CDP timeout waiting for <method>").

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/cdp/cdp_message.h"
#include "browser/cdp/console_entry.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::net {
class WebSocketClient;
}

namespace quorvex::browser {

inline constexpr std::chrono::milliseconds kCdpRequestTimeout{25'000};
// The error of every wait that ends because the caller stopped the action.
inline constexpr std::string_view kBrowserActionStopped = "The browser action was stopped.";
// At most this many console entries are kept per connection (the first ones).
inline constexpr std::size_t kMaxConsoleEntries = 500;

class CdpPageConnection {
 public:
  CdpPageConnection(std::string target_id, std::unique_ptr<net::WebSocketClient> socket,
                    runtime::CancellationToken cancel);
  ~CdpPageConnection();
  CdpPageConnection(const CdpPageConnection&) = delete;
  CdpPageConnection& operator=(const CdpPageConnection&) = delete;

  // The id under which the browser lists the tab ("" for the browser's own session).
  const std::string& target_id() const { return target_id_; }
  net::WebSocketClient& socket() { return *socket_; }
  const runtime::CancellationToken& cancel() const { return cancel_; }
  std::int64_t next_request_id() { return ++last_id_; }

  // The event reader: sets `loaded` on "Page.loadEventFired" and, while `capture` is on, records
  // console errors, failed assertions and uncaught exceptions.
  void read_event(const CdpMessage& event);

  bool capture = false;  // off when opened
  bool loaded = false;   // a load event arrived (set again by every load)
  std::vector<ConsoleEntry> console;
  // How long a request waits for its reply.
  std::chrono::milliseconds request_timeout = kCdpRequestTimeout;

 private:
  std::string target_id_;
  std::unique_ptr<net::WebSocketClient> socket_;
  runtime::CancellationToken cancel_;
  std::int64_t last_id_ = 0;
};

// Connects a session to `ws_url` (a page's or the browser's DevTools WebSocket).
runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_connect(std::string ws_url, std::string target_id,
                                                                      runtime::CancellationToken cancel);

// Sends {id, method, params} and reads until the reply of that id, handing every other message to
// the event reader; the reply's result, or "CDP send failed: <cause>", "CDP read failed: <cause>",
// "CDP connection closed", "CDP timeout waiting for <method>", "CDP <method> error: <error>", "The
// browser action was stopped.".
runtime::Task<Result<Json>> cdp_request(CdpPageConnection& page, std::string method, Json params = Json::object());

// Reads and hands to the event reader every message that arrives within `duration` (40 ms per read);
// ends early when the connection ends or the action is stopped.
runtime::Task<void> pump_page_events(CdpPageConnection& page, std::chrono::milliseconds duration);

// Sends "Page.close" and returns once its reply (or an error, or the end of the connection) has
// come; then closes the session.
runtime::Task<void> close_page(CdpPageConnection& page);

// Closes the session's WebSocket without closing the page.
runtime::Task<void> disconnect_page(CdpPageConnection& page);

}  // namespace quorvex::browser
