#include "net/websocket_client.h"

#include <atomic>
#include <deque>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/ws_url.h"

namespace quorvex::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using std::chrono::steady_clock;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// Large enough for a full-page screenshot in base64; a bound all the same.
constexpr std::size_t kMaxMessageBytes = 256U * 1024U * 1024U;
constexpr std::chrono::seconds kCloseTimeout{5};

}  // namespace

// Everything of one connection lives on its strand: the stream, the inbox and the timers are only
// touched there.
struct WebSocketClient::State {
  explicit State(runtime::Executor executor)
      : strand(std::move(executor)), ws(strand), read_bell(strand), write_bell(strand) {
    write_bell.expires_at(steady_clock::time_point::max());
  }

  runtime::Executor strand;
  websocket::stream<beast::tcp_stream> ws;
  asio::steady_timer read_bell;   // rung when a message arrives or the connection ends
  asio::steady_timer write_bell;  // rung when a send finishes
  std::deque<std::string> inbox;
  bool writing = false;
  bool closing = false;
  std::atomic<bool> ended{false};
  std::string failure;  // why the connection broke; empty when it closed
};

namespace {

using State = WebSocketClient::State;

bool is_plain_close(const boost::system::error_code& error) {
  return error == websocket::error::closed || error == asio::error::eof ||
         error == asio::error::connection_reset || error == asio::error::operation_aborted ||
         error == beast::error::timeout || error == asio::error::broken_pipe;
}

runtime::Task<void> read_loop(std::shared_ptr<State> state) {
  beast::flat_buffer buffer;
  for (;;) {
    auto [error, size] = co_await state->ws.async_read(buffer, kTuple);
    (void)size;
    if (error) {
      if (!is_plain_close(error) && !state->closing) state->failure = error.message();
      state->ended = true;
      state->read_bell.cancel();
      co_return;
    }
    state->inbox.push_back(beast::buffers_to_string(buffer.data()));
    buffer.consume(buffer.size());
    state->read_bell.cancel();
  }
}

// Wakes the strand's waits when the token is cancelled.
runtime::CancelRegistration ring_on_cancel(const runtime::CancellationToken& cancel,
                                           const std::shared_ptr<State>& state) {
  std::weak_ptr<State> weak = state;
  return cancel.on_cancel([weak] {
    if (auto held = weak.lock()) {
      asio::post(held->strand, [held] { held->read_bell.cancel(); });
    }
  });
}

runtime::Task<Status> connect_on_strand(std::shared_ptr<State> state, WsUrl url, std::string text,
                                        std::chrono::milliseconds timeout, runtime::CancellationToken cancel) {
  std::weak_ptr<State> weak = state;
  auto registration = cancel.on_cancel([weak] {
    if (auto held = weak.lock()) {
      asio::post(held->strand, [held] { beast::get_lowest_layer(held->ws).close(); });
    }
  });
  const auto stopped = [&]() -> Status { return Err("The connection attempt was stopped."); };
  if (cancel.is_cancelled()) co_return stopped();

  std::vector<tcp::endpoint> endpoints;
  boost::system::error_code parse_error;
  const auto address = asio::ip::make_address(url.host, parse_error);
  if (!parse_error) {
    endpoints.emplace_back(address, url.port);
  } else {
    tcp::resolver resolver(state->strand);
    auto [error, found] = co_await resolver.async_resolve(url.host, std::to_string(url.port), kTuple);
    if (error) co_return Err("Could not connect to " + text + ": " + error.message());
    for (const auto& entry : found) endpoints.push_back(entry.endpoint());
  }

  auto& socket = beast::get_lowest_layer(state->ws);
  socket.expires_after(timeout);
  auto [connect_error, reached] = co_await socket.async_connect(endpoints, kTuple);
  (void)reached;
  if (cancel.is_cancelled()) co_return stopped();
  if (connect_error) co_return Err("Could not connect to " + text + ": " + connect_error.message());
  socket.expires_never();

  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = timeout;
  limits.idle_timeout = websocket::stream_base::none();
  limits.keep_alive_pings = false;
  state->ws.set_option(limits);
  state->ws.read_message_max(kMaxMessageBytes);
  const std::string host = url.host + ":" + std::to_string(url.port);
  auto [handshake_error] = co_await state->ws.async_handshake(host, url.target, kTuple);
  if (cancel.is_cancelled()) co_return stopped();
  if (handshake_error) co_return Err("WebSocket handshake with " + text + " failed: " + handshake_error.message());
  limits.handshake_timeout = kCloseTimeout;  // now the bound of the closing handshake
  state->ws.set_option(limits);
  asio::co_spawn(state->strand, read_loop(state), asio::detached);
  co_return Status{};
}

// Awaits `inner` on the connection's strand, passing the caller's Asio cancellation on (a race
// lost in until_cancelled, a task group's stop). A plain co_spawn onto another executor passes it
// on through a pointer into its completion handler, which a cancellation arriving as the spawned
// coroutine ends can reach after the handler is gone; here it goes through a signal that every
// pending hand-over keeps alive, and is raised on the strand.
template <class T>
runtime::Task<T> await_on_strand(std::shared_ptr<WebSocketClient::State> state, runtime::Task<T> inner) {
  auto bridge = std::make_shared<asio::cancellation_signal>();
  asio::cancellation_state awaiting = co_await asio::this_coro::cancellation_state;
  asio::cancellation_slot caller = awaiting.slot();
  if (caller.is_connected()) {
    caller.assign([state, bridge](asio::cancellation_type type) {
      asio::post(state->strand, [bridge, type] { bridge->emit(type); });
    });
  }
  struct Unhook {
    asio::cancellation_slot slot;
    ~Unhook() {
      if (slot.is_connected()) slot.clear();
    }
  } unhook{caller};
  co_return co_await asio::co_spawn(state->strand, std::move(inner),
                                    asio::bind_cancellation_slot(bridge->slot(), asio::use_awaitable));
}

runtime::Task<WsRead> read_on_strand(std::shared_ptr<State> state, std::chrono::milliseconds wait,
                                     runtime::CancellationToken cancel) {
  const auto deadline = steady_clock::now() + wait;
  auto registration = ring_on_cancel(cancel, state);
  for (;;) {
    if (!state->inbox.empty()) {
      WsRead read{WsRead::Kind::kText, std::move(state->inbox.front())};
      state->inbox.pop_front();
      co_return read;
    }
    if (cancel.is_cancelled()) co_return WsRead{WsRead::Kind::kCancelled, {}};
    if (state->ended) {
      if (state->failure.empty()) co_return WsRead{WsRead::Kind::kClosed, {}};
      co_return WsRead{WsRead::Kind::kFailed, state->failure};
    }
    if (steady_clock::now() >= deadline) co_return WsRead{};
    auto cs = co_await asio::this_coro::cancellation_state;
    if (cs.cancelled() != asio::cancellation_type::none) co_return WsRead{WsRead::Kind::kCancelled, {}};
    state->read_bell.expires_at(deadline);
    auto [error] = co_await state->read_bell.async_wait(kTuple);
    (void)error;
  }
}

runtime::Task<Status> send_on_strand(std::shared_ptr<State> state, std::string text) {
  while (state->writing) {
    auto [error] = co_await state->write_bell.async_wait(kTuple);
    (void)error;
    auto cs = co_await asio::this_coro::cancellation_state;
    if (cs.cancelled() != asio::cancellation_type::none) co_return Err("the send was stopped");
  }
  if (state->ended || state->closing) co_return Err("the connection is closed");
  state->writing = true;
  state->ws.text(true);
  auto [error, size] = co_await state->ws.async_write(asio::buffer(text), kTuple);
  (void)size;
  state->writing = false;
  state->write_bell.cancel();
  if (error) co_return Err(error.message());
  co_return Status{};
}

runtime::Task<void> close_on_strand(std::shared_ptr<State> state) {
  if (state->ended || state->closing) co_return;
  state->closing = true;
  while (state->writing) {
    auto [error] = co_await state->write_bell.async_wait(kTuple);
    (void)error;
  }
  auto [error] = co_await state->ws.async_close(websocket::close_code::normal, kTuple);
  if (error) beast::get_lowest_layer(state->ws).close();
  // The reader sees the other side's close frame (or the dropped socket) and ends.
  while (!state->ended) {
    state->read_bell.expires_after(kCloseTimeout);
    auto [waited] = co_await state->read_bell.async_wait(kTuple);
    if (!waited) {  // the time ran out: drop the socket
      beast::get_lowest_layer(state->ws).close();
    }
  }
}

}  // namespace

WebSocketClient::WebSocketClient(std::shared_ptr<State> state) : state_(std::move(state)) {}

WebSocketClient::~WebSocketClient() {
  if (!state_ || state_->ended) return;
  asio::post(state_->strand, [state = state_] {
    state->closing = true;
    beast::get_lowest_layer(state->ws).close();
  });
}

runtime::Task<Result<std::unique_ptr<WebSocketClient>>> WebSocketClient::connect(std::string url,
                                                                                std::chrono::milliseconds timeout,
                                                                                runtime::CancellationToken cancel) {
  auto parsed = parse_ws_url(url);
  if (!parsed) co_return Err(parsed);
  auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<State>(asio::make_strand(executor));
  auto connected =
      co_await await_on_strand(state, connect_on_strand(state, std::move(*parsed), url, timeout, std::move(cancel)));
  if (!connected) {
    auto closing = [state] { beast::get_lowest_layer(state->ws).close(); };
    asio::post(state->strand, std::move(closing));
    co_return Err(connected);
  }
  co_return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(state)));
}

runtime::Task<Status> WebSocketClient::send_text(std::string text) {
  co_return co_await await_on_strand(state_, send_on_strand(state_, std::move(text)));
}

runtime::Task<WsRead> WebSocketClient::read_text(std::chrono::milliseconds wait, runtime::CancellationToken cancel) {
  co_return co_await await_on_strand(state_, read_on_strand(state_, wait, std::move(cancel)));
}

runtime::Task<void> WebSocketClient::close() {
  co_await await_on_strand(state_, close_on_strand(state_));
}

bool WebSocketClient::ended() const { return state_->ended; }

}  // namespace quorvex::net
