#include "browser/cdp/cdp_page_connection.h"

#include <algorithm>
#include <utility>

#include "net/websocket_client.h"

namespace quorvex::browser {

namespace {

using std::chrono::steady_clock;
constexpr std::chrono::milliseconds kConnectTimeout{10'000};
constexpr std::chrono::milliseconds kEventRead{40};

}  // namespace

CdpPageConnection::CdpPageConnection(std::string target_id, std::unique_ptr<net::WebSocketClient> socket,
                                     runtime::CancellationToken cancel)
    : target_id_(std::move(target_id)), socket_(std::move(socket)), cancel_(std::move(cancel)) {}

CdpPageConnection::~CdpPageConnection() = default;

void CdpPageConnection::read_event(const CdpMessage& event) {
  if (event.kind != CdpMessage::Kind::kEvent) return;
  if (event.method == "Page.loadEventFired") {
    loaded = true;
    return;
  }
  if (!capture || console.size() >= kMaxConsoleEntries) return;
  if (auto entry = console_entry_of_event(event)) console.push_back(std::move(*entry));
}

runtime::Task<Result<std::unique_ptr<CdpPageConnection>>> cdp_connect(std::string ws_url, std::string target_id,
                                                                      runtime::CancellationToken cancel) {
  auto socket = co_await net::WebSocketClient::connect(std::move(ws_url), kConnectTimeout, cancel);
  if (cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  if (!socket) co_return Err(socket);
  co_return std::make_unique<CdpPageConnection>(std::move(target_id), std::move(*socket), std::move(cancel));
}

runtime::Task<Result<Json>> cdp_request(CdpPageConnection& page, std::string method, Json params) {
  if (page.cancel().is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  const std::int64_t id = page.next_request_id();
  Json request = Json::object();
  request["id"] = id;
  request["method"] = method;
  request["params"] = params.is_object() ? std::move(params) : Json::object();
  auto text = to_json_text(request);
  if (!text) co_return Err("CDP send failed: " + text.error());
  auto sent = co_await page.socket().send_text(std::move(*text));
  if (!sent) {
    if (page.cancel().is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
    if (page.socket().ended()) co_return Err("CDP connection closed");
    co_return Err("CDP send failed: " + sent.error());
  }
  const auto deadline = steady_clock::now() + page.request_timeout;
  for (;;) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (remaining.count() <= 0) co_return Err("CDP timeout waiting for " + method);
    auto read = co_await page.socket().read_text(remaining, page.cancel());
    switch (read.kind) {
      case net::WsRead::Kind::kText: {
        auto message = read_cdp_message(read.text);
        if (message.kind == CdpMessage::Kind::kReply && message.id == id) {
          if (message.error) co_return Err("CDP " + method + " error: " + *message.error);
          co_return std::move(message.result);
        }
        page.read_event(message);
        break;
      }
      case net::WsRead::Kind::kNothing:
        break;
      case net::WsRead::Kind::kClosed:
        co_return Err("CDP connection closed");
      case net::WsRead::Kind::kFailed:
        co_return Err("CDP read failed: " + read.text);
      case net::WsRead::Kind::kCancelled:
        co_return Err(std::string(kBrowserActionStopped));
    }
  }
}

runtime::Task<void> pump_page_events(CdpPageConnection& page, std::chrono::milliseconds duration) {
  const auto deadline = steady_clock::now() + duration;
  for (;;) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (remaining.count() <= 0) co_return;
    auto read = co_await page.socket().read_text(std::min(remaining, kEventRead), page.cancel());
    if (read.kind == net::WsRead::Kind::kText) {
      page.read_event(read_cdp_message(read.text));
    } else if (read.kind != net::WsRead::Kind::kNothing) {
      co_return;
    }
  }
}

runtime::Task<void> close_page(CdpPageConnection& page) {
  auto closed = co_await cdp_request(page, "Page.close");
  (void)closed;
  co_await page.socket().close();
}

runtime::Task<void> disconnect_page(CdpPageConnection& page) { co_await page.socket().close(); }

}  // namespace quorvex::browser
