#include "browser/cdp/cdp_targets.h"

#include <chrono>
#include <utility>

#include "runtime/timer.h"

namespace quorvex::browser {

namespace {

constexpr std::string_view kNotConnected = "The agent browser is not connected.";

// Whether the tab's document has loaded already: "complete", and past the blank document a new tab
// holds before its first navigation commits.
constexpr const char* kLoadedCheck =
    "document.readyState === 'complete' && (location.href !== 'about:blank' || ";

constexpr std::chrono::milliseconds kAttachTimeout{5'000};

// Both sent at once: the page answers them in order, in one wait.
runtime::Task<Status> enable_page_domains(CdpPageConnection& page) {
  std::vector<CdpCall> calls;
  calls.push_back(CdpCall{"Page.enable"});
  calls.push_back(CdpCall{"Runtime.enable"});
  auto enabled = co_await cdp_requests(page, std::move(calls));
  for (auto& result : enabled) {
    if (!result) co_return Err(result);
  }
  co_return Status{};
}

// How long cdp_close_target waits for a closed tab to leave the browser's list: 100 checks 20 ms apart.
constexpr int kCloseChecks = 100;
constexpr std::chrono::milliseconds kCloseCheckPause{20};

bool lists_target(const Json& targets, const std::string& target_id) {
  if (const Json* infos = array_member(targets, "targetInfos")) {
    for (const Json& info : *infos) {
      if (info.is_object() && string_member(info, "targetId") == target_id) return true;
    }
  }
  return false;
}

// A session with the browser itself.
Result<std::unique_ptr<CdpPageConnection>> browser_session(const LaunchedBrowser& browser,
                                                           runtime::CancellationToken cancel) {
  if (!browser.pipe) return Err(std::string(kNotConnected));
  return std::make_unique<CdpPageConnection>("", browser.pipe->subscribe(""), std::move(cancel));
}

// A new tab at `url` and the connection to it (cdp_attach_target); the tab is closed again when the
// connection cannot be made.
runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> create_and_attach(const LaunchedBrowser& browser,
                                                                            std::string url,
                                                                            runtime::CancellationToken cancel) {
  Json params = Json::object();
  params["url"] = std::move(url);
  auto created = co_await cdp_browser_request(browser, "Target.createTarget", std::move(params), cancel);
  if (!created) co_return Err(created);
  std::string target_id = string_member(*created, "targetId");
  if (target_id.empty()) co_return Err("Chrome response missing targetId");
  auto page = co_await cdp_attach_target(browser, target_id, cancel);
  if (!page) {
    auto closing = runtime::CancellationToken();
    auto closed = co_await cdp_close_target(browser, std::move(target_id), std::move(closing));
    (void)closed;
  }
  co_return page;
}

}  // namespace

runtime::Task<Result<Json>> cdp_browser_request(const LaunchedBrowser& browser, std::string method, Json params,
                                               runtime::CancellationToken cancel, std::chrono::milliseconds timeout) {
  auto session = browser_session(browser, std::move(cancel));
  if (!session) co_return Err(session);
  (*session)->request_timeout = timeout;
  co_return co_await cdp_request(**session, std::move(method), std::move(params));
}

runtime::Task<std::vector<Result<Json>>> cdp_browser_requests(const LaunchedBrowser& browser, std::vector<CdpCall> calls,
                                                             runtime::CancellationToken cancel) {
  auto session = browser_session(browser, std::move(cancel));
  if (!session) co_return std::vector<Result<Json>>(calls.size(), Err(session.error()));
  co_return co_await cdp_requests(**session, std::move(calls));
}

runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_attach_target(const LaunchedBrowser& browser,
                                                                            std::string target_id,
                                                                            runtime::CancellationToken cancel) {
  if (target_id.empty() || target_id.find_first_of("/?#% ") != std::string::npos) {
    co_return Err("Not a browser tab id: " + target_id);
  }
  if (!browser.pipe) co_return Err(std::string(kNotConnected));
  if (browser.pipe->target_crashed(target_id)) co_return Err(std::string(kPageCrashed));
  auto session = browser.pipe->session_of_target(target_id);
  if (!session) co_return Err("No browser tab " + target_id + " is open.");
  auto page = std::make_unique<CdpPageConnection>(target_id, browser.pipe->subscribe(*session), std::move(cancel));
  // A page answers these at once; one that does not is wedged (a navigation that got no answer).
  page->request_timeout = kAttachTimeout;
  auto enabled = co_await enable_page_domains(*page);
  page->request_timeout = kCdpRequestTimeout;
  if (!enabled) co_return Err(enabled);
  co_return page;
}

runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_create_blank_target(const LaunchedBrowser& browser,
                                                                                  runtime::CancellationToken cancel) {
  co_return co_await create_and_attach(browser, "about:blank", std::move(cancel));
}

runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_open_target(const LaunchedBrowser& browser,
                                                                          std::string url,
                                                                          runtime::CancellationToken cancel) {
  auto page = co_await create_and_attach(browser, url, cancel);
  if (!page) co_return page;
  Json check = Json::object();
  check["expression"] = std::string(kLoadedCheck) + (url == "about:blank" ? "true" : "false") + ")";
  check["returnByValue"] = true;
  auto loaded = co_await cdp_request(**page, "Runtime.evaluate", std::move(check));
  if (loaded) {
    const Json* value = find_member(*loaded, "result");
    value = value != nullptr ? find_member(*value, "value") : nullptr;
    if (value != nullptr && value->is_boolean() && value->get<bool>()) (*page)->loaded = true;
  }
  co_return page;
}

runtime::Task<Result<std::vector<BrowserTab>>> cdp_list_page_tabs(const LaunchedBrowser& browser,
                                                                 runtime::CancellationToken cancel) {
  auto listed = co_await cdp_browser_request(browser, "Target.getTargets", Json::object(), std::move(cancel));
  if (!listed) co_return Err(listed);
  std::vector<BrowserTab> tabs;
  if (const Json* infos = array_member(*listed, "targetInfos")) {
    for (const Json& info : *infos) {
      if (!info.is_object()) continue;
      const Json* type = find_member(info, "type");
      if (type == nullptr || !type->is_string() || type->get<std::string>() != "page") continue;
      BrowserTab tab;
      for (auto [key, field] : {std::pair{"targetId", &tab.id}, std::pair{"url", &tab.url}, std::pair{"title", &tab.title}}) {
        if (const Json* value = find_member(info, key); value != nullptr && value->is_string()) {
          *field = value->get<std::string>();
        }
      }
      if (!tab.id.empty()) tabs.push_back(std::move(tab));
    }
  }
  co_return tabs;
}

runtime::Task<Result<void>> cdp_close_target(const LaunchedBrowser& browser, std::string target_id,
                                             runtime::CancellationToken cancel) {
  auto session = browser_session(browser, std::move(cancel));
  if (!session) co_return Err(session);
  Json params = Json::object();
  params["targetId"] = target_id;
  auto closed = co_await cdp_request(**session, "Target.closeTarget", std::move(params));
  if (!closed) co_return Err(closed);
  // The browser answers before the tab is gone; wait (briefly) until its list no longer holds it.
  for (int attempt = 0; attempt < kCloseChecks; ++attempt) {
    auto listed = co_await cdp_request(**session, "Target.getTargets");
    if (!listed || !lists_target(*listed, target_id)) break;
    auto nap = runtime::sleep_for(kCloseCheckPause);
    if (!co_await runtime::until_cancelled((*session)->cancel(), std::move(nap))) break;
  }
  co_return Result<void>{};
}

}  // namespace quorvex::browser
