#pragma once
// The browser's targets over its own DevTools session: opening, listing, attaching to and closing
// page targets (tabs), and requests to the browser itself.

#include <memory>
#include <string>
#include <vector>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/core/launched_browser.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::browser {

struct BrowserTab {
  std::string id;  // the target id
  std::string url;
  std::string title;
  bool operator==(const BrowserTab&) const = default;
};

// One request to the browser itself; its result or the error of cdp_request ("The agent browser is
// not connected." for an instance without a connection).
runtime::Task<Result<Json>> cdp_browser_request(const LaunchedBrowser& browser, std::string method, Json params,
                                               runtime::CancellationToken cancel,
                                               std::chrono::milliseconds timeout = kCdpRequestTimeout);
// Requests to the browser itself sent at once, as cdp_requests sends them; each result as
// cdp_browser_request gives it.
runtime::Task<std::vector<Result<Json>>> cdp_browser_requests(const LaunchedBrowser& browser, std::vector<CdpCall> calls,
                                                             runtime::CancellationToken cancel);

// Opens a new tab at `url` and connects to it, with the page and runtime domains enabled (so load
// and console events arrive). `loaded` is already set when the page finished loading before the
// connection was made. The tab is closed again when the connection cannot be made.
runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_open_target(const LaunchedBrowser& browser,
                                                                          std::string url,
                                                                          runtime::CancellationToken cancel);

// Opens a new blank tab and connects to it, with the page and runtime domains enabled, as the tab
// to navigate next (what its blank document's load did is left unread). The tab is closed again when
// the connection cannot be made.
runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_create_blank_target(const LaunchedBrowser& browser,
                                                                                  runtime::CancellationToken cancel);

// Connects to an open tab (the session the connection is attached to it by), with the page and
// runtime domains enabled.
runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_attach_target(const LaunchedBrowser& browser,
                                                                            std::string target_id,
                                                                            runtime::CancellationToken cancel);

// The browser's page targets (tabs), in the order the browser lists them.
runtime::Task<Result<std::vector<BrowserTab>>> cdp_list_page_tabs(const LaunchedBrowser& browser,
                                                                 runtime::CancellationToken cancel);

// Closes a tab by target id.
runtime::Task<Result<void>> cdp_close_target(const LaunchedBrowser& browser, std::string target_id,
                                             runtime::CancellationToken cancel);

}  // namespace quorvex::browser
