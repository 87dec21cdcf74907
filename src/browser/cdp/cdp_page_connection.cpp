#include "browser/cdp/cdp_page_connection.h"

#include <algorithm>
#include <utility>

namespace quorvex::browser {

namespace {

using std::chrono::steady_clock;

std::chrono::milliseconds until(steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
}

}  // namespace

CdpPageConnection::CdpPageConnection(std::string target_id, std::shared_ptr<CdpSession> session,
                                     runtime::CancellationToken cancel)
    : target_id_(std::move(target_id)), session_(std::move(session)), cancel_(std::move(cancel)) {}

CdpPageConnection::~CdpPageConnection() = default;

void CdpPageConnection::read_event(const CdpMessage& event) {
  if (event.kind != CdpMessage::Kind::kEvent) return;
  if (event.method == "Page.loadEventFired") {
    loaded = true;
    return;
  }
  if (event.method == "Inspector.targetCrashed") {
    crashed = true;
    return;
  }
  if (event.method == "Page.downloadWillBegin") {
    download_began = true;
    return;
  }
  if (!capture || console.size() >= kMaxConsoleEntries) return;
  if (auto entry = console_entry_of_event(event)) console.push_back(std::move(*entry));
}

runtime::Task<Result<Json>> cdp_request(CdpPageConnection& page, std::string method, Json params) {
  if (page.cancel().is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  CdpSession* session = page.session();
  if (session == nullptr || session->ended()) co_return Err("CDP connection closed");
  if (page.crashed) co_return Err(std::string(kPageCrashed));
  const std::int64_t id = session->send(method, std::move(params));
  const auto deadline = steady_clock::now() + page.request_timeout;
  for (;;) {
    const auto remaining = until(deadline);
    if (remaining.count() <= 0) co_return Err("CDP timeout waiting for " + method);
    CdpRead read = co_await session->read(remaining, page.cancel());
    switch (read.kind) {
      case CdpRead::Kind::kMessage:
        if (read.message.kind == CdpMessage::Kind::kReply && read.message.id == id) {
          if (read.message.error) co_return Err("CDP " + method + " error: " + *read.message.error);
          co_return std::move(read.message.result);
        }
        page.read_event(read.message);
        if (page.crashed) co_return Err(std::string(kPageCrashed));
        break;
      case CdpRead::Kind::kNothing:
        break;
      case CdpRead::Kind::kClosed:
        co_return Err("CDP connection closed");
      case CdpRead::Kind::kCancelled:
        co_return Err(std::string(kBrowserActionStopped));
    }
  }
}

runtime::Task<std::vector<Result<Json>>> cdp_requests(CdpPageConnection& page, std::vector<CdpCall> calls) {
  std::vector<Result<Json>> results(calls.size(), Err(std::string("CDP connection closed")));
  const auto fail_open = [&](std::vector<bool>& open, const std::string& error) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (open[i]) results[i] = Err(error);
    }
  };
  std::vector<bool> open(calls.size(), false);
  if (calls.empty()) co_return results;
  if (page.cancel().is_cancelled()) {
    results.assign(calls.size(), Err(std::string(kBrowserActionStopped)));
    co_return results;
  }
  CdpSession* session = page.session();
  if (session == nullptr || session->ended()) co_return results;
  if (page.crashed) {
    results.assign(calls.size(), Err(std::string(kPageCrashed)));
    co_return results;
  }
  std::vector<std::int64_t> ids;
  ids.reserve(calls.size());
  for (CdpCall& call : calls) ids.push_back(session->send(call.method, std::move(call.params)));
  open.assign(calls.size(), true);
  std::size_t waiting = calls.size();
  const auto deadline = steady_clock::now() + page.request_timeout;
  while (waiting > 0) {
    const auto remaining = until(deadline);
    if (remaining.count() <= 0) {
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (open[i]) results[i] = Err("CDP timeout waiting for " + calls[i].method);
      }
      co_return results;
    }
    CdpRead read = co_await session->read(remaining, page.cancel());
    switch (read.kind) {
      case CdpRead::Kind::kMessage: {
        if (read.message.kind == CdpMessage::Kind::kReply) {
          const auto at = std::find(ids.begin(), ids.end(), read.message.id);
          if (at != ids.end()) {
            const std::size_t i = static_cast<std::size_t>(at - ids.begin());
            if (open[i]) {
              if (read.message.error) {
                results[i] = Err("CDP " + calls[i].method + " error: " + *read.message.error);
              } else {
                results[i] = std::move(read.message.result);
              }
              open[i] = false;
              --waiting;
            }
            break;
          }
        }
        page.read_event(read.message);
        if (page.crashed) {
          fail_open(open, std::string(kPageCrashed));
          co_return results;
        }
        break;
      }
      case CdpRead::Kind::kNothing:
        break;
      case CdpRead::Kind::kClosed:
        fail_open(open, "CDP connection closed");
        co_return results;
      case CdpRead::Kind::kCancelled:
        fail_open(open, std::string(kBrowserActionStopped));
        co_return results;
    }
  }
  co_return results;
}

namespace {

runtime::Task<void> read_events(CdpPageConnection& page, std::chrono::milliseconds duration, bool until_load) {
  CdpSession* session = page.session();
  if (session == nullptr) co_return;
  const auto deadline = steady_clock::now() + duration;
  for (;;) {
    const auto remaining = until(deadline);
    if (remaining.count() <= 0) co_return;
    CdpRead read = co_await session->read(remaining, page.cancel());
    if (read.kind == CdpRead::Kind::kMessage) {
      const bool load = read.message.kind == CdpMessage::Kind::kEvent && read.message.method == "Page.loadEventFired";
      page.read_event(read.message);
      if (until_load && load) co_return;
    } else if (read.kind != CdpRead::Kind::kNothing) {
      co_return;
    }
  }
}

}  // namespace

runtime::Task<void> pump_page_events(CdpPageConnection& page, std::chrono::milliseconds duration) {
  co_await read_events(page, duration, false);
}

runtime::Task<void> pump_page_events_until_load(CdpPageConnection& page, std::chrono::milliseconds duration) {
  co_await read_events(page, duration, true);
}

runtime::Task<void> close_page(CdpPageConnection& page) {
  auto closed = co_await cdp_request(page, "Page.close");
  (void)closed;
  page.let_go();
}

runtime::Task<void> disconnect_page(CdpPageConnection& page) {
  page.let_go();
  co_return;
}

}  // namespace quorvex::browser
