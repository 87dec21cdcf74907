#include "net/websocket_client.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <utility>
#include <variant>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/ws_url.h"
#include "runtime/on_strand.h"

namespace quorvex::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using std::chrono::steady_clock;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::seconds kCloseTimeout{5};
constexpr const char* kCloseUnanswered = "the other side did not answer the closing handshake within 5 seconds";
// How often a connection looks whether a closing handshake has begun (its own, or the stream's on a
// frame it refused) that the other side leaves unanswered.
constexpr std::chrono::seconds kCloseWatchPeriod{1};
// The most one read of a message's bytes takes at a time, and the most one write sends.
constexpr std::size_t kReadPiece = std::size_t{64} << 10;
constexpr std::size_t kWritePiece = std::size_t{64} << 10;

using PlainSocket = websocket::stream<beast::tcp_stream>;
using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
using Socket = std::variant<PlainSocket, TlsSocket>;

Socket make_socket(const runtime::Executor& strand, ssl::context* tls) {
  if (tls) return Socket(std::in_place_type<TlsSocket>, strand, *tls);
  return Socket(std::in_place_type<PlainSocket>, strand);
}

}  // namespace

// Everything of one connection lives on its strand: the stream, the inbox and the timers are only
// touched there.
struct WebSocketClient::State {
  State(runtime::Executor executor, std::unique_ptr<ssl::context> tls_context, std::size_t max_message)
      : strand(std::move(executor)),
        tls(std::move(tls_context)),
        ws(make_socket(strand, tls.get())),
        max_message_bytes(max_message),
        read_bell(strand),
        write_bell(strand),
        room_bell(strand),
        close_watch(strand) {
    write_bell.expires_at(steady_clock::time_point::max());
  }

  runtime::Executor strand;
  std::unique_ptr<ssl::context> tls;  // wss:// only; outlives the stream that uses it
  Socket ws;
  std::size_t max_message_bytes;
  asio::steady_timer read_bell;   // rung when a message arrives or the connection ends
  asio::steady_timer write_bell;  // rung when a send finishes
  asio::steady_timer room_bell;   // rung when a message is taken or the connection is closing
  asio::steady_timer close_watch; // the watch on a closing handshake; rung when the connection ends
  // Stop the stream's read and close operations where dropping the socket cannot reach them: each
  // can wait inside the stream for the other (see `abandon`).
  asio::cancellation_signal read_stop;
  asio::cancellation_signal close_stop;
  std::deque<std::string> inbox;
  std::size_t inbox_bytes = 0;    // the bytes of the messages in the inbox
  bool writing = false;
  steady_clock::time_point write_moved{};  // when the send in progress began or last sent a piece
  std::chrono::milliseconds send_stall_limit = kDefaultSendStallLimit;
  bool closing = false;
  std::atomic<bool> ended{false};
  bool close_frame = false;  // the connection ended with the closing handshake
  int close_code = 0;        // the other side's close frame: its status code, 0 for none
  std::string close_reason;
  std::string failure;       // why the connection broke; empty when it closed
  // steady_clock ticks of the last frame that came in; read from any thread.
  std::atomic<steady_clock::rep> last_heard{steady_clock::now().time_since_epoch().count()};

  void heard() { last_heard = steady_clock::now().time_since_epoch().count(); }
};

namespace {

using State = WebSocketClient::State;

// The transport under the WebSocket (and TLS) layers.
beast::tcp_stream& transport_of(State& state) {
  const auto lowest = [](auto& ws) -> beast::tcp_stream& { return beast::get_lowest_layer(ws); };
  return std::visit(lowest, state.ws);
}

void drop_transport(State& state) {
  transport_of(state).close();
  state.room_bell.cancel();  // a reader waiting for room sees the end
}

// Ends a connection whose closing handshake ran out of time. Dropping the socket ends whatever waits
// on it; it does not end a read and a close that wait on each other inside the stream: a close frame
// that came in with an earlier message is taken up by the next read while the close's own frame is
// still going out, and then the read waits for the close to let go of writing while the close waits
// for the read to let go of reading. Stopping both ends that too.
void abandon(State& state) {
  drop_transport(state);
  state.read_stop.emit(asio::cancellation_type::terminal);
  state.close_stop.emit(asio::cancellation_type::terminal);
}

// The stream ended without a closing handshake, in one of the ordinary ways.
bool is_ended_stream(const boost::system::error_code& error) {
  return error == asio::error::eof || error == asio::error::connection_reset ||
         error == asio::error::operation_aborted || error == beast::error::timeout ||
         error == asio::error::broken_pipe || error == ssl::error::stream_truncated;
}

// "message too big (the limit is 96 MiB)"
std::string too_big_text(std::size_t limit) {
  constexpr std::size_t kMib = std::size_t{1} << 20;
  const std::string bound =
      limit % kMib == 0 ? std::to_string(limit / kMib) + " MiB" : std::to_string(limit) + " bytes";
  return "message too big (the limit is " + bound + ")";
}

runtime::Task<void> read_loop(std::shared_ptr<State> state) {
  beast::flat_buffer buffer;
  for (;;) {
    // Messages nobody takes are not piled up without end: reading waits until there is room.
    while (state->inbox_bytes >= state->max_message_bytes && !state->closing) {
      state->room_bell.expires_at(steady_clock::time_point::max());
      auto [waited] = co_await state->room_bell.async_wait(kTuple);
      (void)waited;
    }
    // A message is read in pieces, each of which counts as hearing from the other side: a long
    // message on a slow link shows the other side is there long before its end.
    boost::system::error_code error;
    for (;;) {
      const auto start_read = [&buffer, &state](auto& ws) {
        return ws.async_read_some(buffer, kReadPiece, asio::bind_cancellation_slot(state->read_stop.slot(), kTuple));
      };
      auto reading = std::visit(start_read, state->ws);
      auto [piece_error, size] = co_await std::move(reading);
      (void)size;
      error = piece_error;
      if (error) break;
      state->heard();
      const auto message_done = [](auto& ws) { return ws.is_message_done(); };
      if (std::visit(message_done, state->ws)) break;
    }
    if (error) {
      state->close_frame = error == websocket::error::closed;
      if (state->close_frame) {
        state->heard();
        const auto read_reason = [](auto& ws) { return ws.reason(); };
        const websocket::close_reason reason = std::visit(read_reason, state->ws);
        state->close_code = reason.code == websocket::close_code::none ? 0 : static_cast<int>(reason.code);
        state->close_reason = std::string(reason.reason.data(), reason.reason.size());
      }
      if (error == websocket::error::message_too_big) {
        state->failure = too_big_text(state->max_message_bytes);
      } else if (!state->close_frame && !is_ended_stream(error) && !state->closing && state->failure.empty()) {
        state->failure = error.message();
      }
      state->ended = true;
      state->read_bell.cancel();
      state->close_watch.cancel();
      co_return;
    }
    state->heard();
    state->inbox.push_back(beast::buffers_to_string(buffer.data()));
    state->inbox_bytes += state->inbox.back().size();
    buffer.consume(buffer.size());
    state->read_bell.cancel();
  }
}

// Whether a closing handshake has begun: close() was called, or the stream began one itself (it
// refused a frame: "not valid utf8", a protocol error) and stopped taking messages.
bool closing_begun(State& state) {
  const auto open = [](auto& ws) { return ws.is_open(); };
  return state.closing || !std::visit(open, state.ws);
}

// "the other side took nothing of a send for 20 seconds"
std::string stalled_send_text(std::chrono::milliseconds limit) {
  const auto count = limit.count();
  const std::string amount = count % 1000 == 0 ? std::to_string(count / 1000) + " seconds"
                                               : std::to_string(count) + " milliseconds";
  return std::string(kStalledSendPrefix) + amount;
}

// A closing handshake the other side never completes (no close frame back, the connection left open)
// ends the connection kCloseTimeout after it began: the stream bounds only a closing that close()
// starts once no send is under way, not one it starts on a refused frame. A send that moves nothing
// for the stall limit (a peer that reads nothing) ends it too.
runtime::Task<void> watch_closing(std::shared_ptr<State> state) {
  std::optional<steady_clock::time_point> began;
  while (!state->ended) {
    const bool closing = closing_begun(*state);
    // Once a closing handshake has begun, a send waits on it: the close's own bound ends both.
    if (!closing && state->writing && steady_clock::now() - state->write_moved >= state->send_stall_limit) {
      if (state->failure.empty()) state->failure = stalled_send_text(state->send_stall_limit);
      drop_transport(*state);
    } else if (!closing) {
      began.reset();
    } else if (!began) {
      began = steady_clock::now();
    } else if (steady_clock::now() - *began >= kCloseTimeout) {
      // The stream began it on a frame it refused: the reader will see only the dropped socket.
      if (!state->closing && state->failure.empty()) state->failure = kCloseUnanswered;
      abandon(*state);
    }
    // A stall limit under the period is looked at often enough to hold.
    state->close_watch.expires_after(
        std::min<steady_clock::duration>(kCloseWatchPeriod, state->send_stall_limit / 4));
    auto [waited] = co_await state->close_watch.async_wait(kTuple);
    (void)waited;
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

// A client TLS context that trusts the system's certificate authorities and verifies the peer.
// Made for each connection, so the verify paths are read as they are now.
Result<std::unique_ptr<ssl::context>> make_tls_context() {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  boost::system::error_code error;
  context->set_default_verify_paths(error);
  if (error) return Err("the system's certificate authorities could not be loaded: " + error.message());
  context->set_verify_mode(ssl::verify_peer, error);
  if (error) return Err(error.message());
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  return context;
}

// Names the host the certificate must be issued for (an IP address or a DNS name) and, for a DNS
// name, sends it as the server name (SNI).
Status expect_host(SSL* connection, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(connection);
  boost::system::error_code not_address;
  (void)asio::ip::make_address(host, not_address);
  if (!not_address) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return Err("bad address " + host);
    return Status{};
  }
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1 ||
      SSL_set_tlsext_host_name(connection, host.c_str()) != 1) {
    return Err("bad host name " + host);
  }
  return Status{};
}

runtime::Task<Status> tls_handshake(beast::ssl_stream<beast::tcp_stream>& stream, const std::string& host) {
  if (auto expected = expect_host(stream.native_handle(), host); !expected) co_return expected;
  auto [error] = co_await stream.async_handshake(ssl::stream_base::client, kTuple);
  if (!error) co_return Status{};
  // A certificate that did not verify says why; other failures carry the TLS layer's text.
  const long verified = SSL_get_verify_result(stream.native_handle());
  if (verified != X509_V_OK) co_return Err(std::string(X509_verify_cert_error_string(verified)));
  co_return Err(error.message());
}

runtime::Task<Status> connect_on_strand(std::shared_ptr<State> state, WsUrl url, std::string text,
                                        std::chrono::milliseconds timeout, runtime::CancellationToken cancel) {
  std::weak_ptr<State> weak = state;
  auto registration = cancel.on_cancel([weak] {
    if (auto held = weak.lock()) {
      asio::post(held->strand, [held] { drop_transport(*held); });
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

  const auto deadline = steady_clock::now() + timeout;
  auto& socket = transport_of(*state);
  socket.expires_at(deadline);
  auto [connect_error, reached] = co_await socket.async_connect(endpoints, kTuple);
  (void)reached;
  if (cancel.is_cancelled()) co_return stopped();
  if (connect_error) co_return Err("Could not connect to " + text + ": " + connect_error.message());

  if (auto* tls = std::get_if<TlsSocket>(&state->ws)) {
    auto secured = co_await tls_handshake(tls->next_layer(), url.host);
    if (cancel.is_cancelled()) co_return stopped();
    if (!secured) co_return Err("TLS handshake with " + text + " failed: " + secured.error());
  }
  socket.expires_never();

  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = std::max(left, std::chrono::milliseconds(1));
  limits.idle_timeout = websocket::stream_base::none();
  limits.keep_alive_pings = false;
  // The Host header: an IPv6 address goes in brackets.
  const bool ipv6 = url.host.find(':') != std::string::npos;
  const std::string host = (ipv6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
  websocket::response_type upgrade_answer;
  const auto start_handshake = [&](auto& ws) {
    ws.set_option(limits);
    // Checked against each frame's header as it arrives: an oversized message is refused unread.
    ws.read_message_max(state->max_message_bytes);
    // Pings and pongs count as hearing from the other side (pings are still answered by the stream).
    ws.control_callback([weak = std::weak_ptr<State>(state)](websocket::frame_type, beast::string_view) {
      if (auto held = weak.lock()) held->heard();
    });
    return ws.async_handshake(upgrade_answer, host, url.target, kTuple);
  };
  auto handshaking = std::visit(start_handshake, state->ws);
  auto [handshake_error] = co_await std::move(handshaking);
  if (cancel.is_cancelled()) co_return stopped();
  if (handshake_error) {
    // A server that answered but would not upgrade says how: "the server answered 503 Service
    // Unavailable".
    const bool answered = handshake_error == websocket::error::upgrade_declined && upgrade_answer.result_int() != 0;
    const std::string cause = answered ? "the server answered " + std::to_string(upgrade_answer.result_int()) + " " +
                                             std::string(upgrade_answer.reason())
                                       : handshake_error.message();
    co_return Err("WebSocket handshake with " + text + " failed: " + cause);
  }
  limits.handshake_timeout = kCloseTimeout;  // now the bound of the closing handshake
  const auto bound_closing = [&limits](auto& ws) { ws.set_option(limits); };
  std::visit(bound_closing, state->ws);
  state->heard();
  asio::co_spawn(state->strand, read_loop(state), asio::detached);
  asio::co_spawn(state->strand, watch_closing(state), asio::detached);
  co_return Status{};
}

// Awaits `inner` on the connection's strand, with the caller's cancellation passed on
// (runtime/on_strand.h); the connection's state is held meanwhile.
template <class T>
runtime::Task<T> await_on_strand(std::shared_ptr<WebSocketClient::State> state, runtime::Task<T> inner) {
  co_return co_await runtime::await_on_strand(state->strand, std::move(inner));
}

// Opens the connection of a parsed address, over TLS with `trust` when it holds a context.
runtime::Task<Result<std::shared_ptr<State>>> open_connection(std::string url, WsUrl parsed,
                                                              Result<std::unique_ptr<ssl::context>> trust,
                                                              std::chrono::milliseconds timeout,
                                                              runtime::CancellationToken cancel,
                                                              std::size_t max_message_bytes) {
  if (!trust) co_return Err("TLS handshake with " + url + " failed: " + trust.error());
  auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<State>(asio::make_strand(executor), std::move(*trust), max_message_bytes);
  auto connected =
      co_await await_on_strand(state, connect_on_strand(state, std::move(parsed), url, timeout, std::move(cancel)));
  if (!connected) {
    auto closing = [state] { drop_transport(*state); };
    asio::post(state->strand, std::move(closing));
    co_return Err(connected);
  }
  co_return state;
}

runtime::Task<WsRead> read_on_strand(std::shared_ptr<State> state, std::chrono::milliseconds wait,
                                     runtime::CancellationToken cancel) {
  const auto deadline = steady_clock::now() + wait;
  auto registration = ring_on_cancel(cancel, state);
  for (;;) {
    if (!state->inbox.empty()) {
      WsRead read{WsRead::Kind::kText, std::move(state->inbox.front())};
      state->inbox.pop_front();
      state->inbox_bytes -= read.text.size();
      state->room_bell.cancel();
      co_return read;
    }
    if (cancel.is_cancelled()) co_return WsRead{WsRead::Kind::kCancelled, {}};
    if (state->ended) {
      if (!state->failure.empty()) co_return WsRead{WsRead::Kind::kFailed, state->failure};
      co_return WsRead{WsRead::Kind::kClosed, {}, state->close_frame, state->close_code, state->close_reason};
    }
    if (steady_clock::now() >= deadline) co_return WsRead{};
    auto cs = co_await asio::this_coro::cancellation_state;
    if (cs.cancelled() != asio::cancellation_type::none) co_return WsRead{WsRead::Kind::kCancelled, {}};
    state->read_bell.expires_at(deadline);
    auto [error] = co_await state->read_bell.async_wait(kTuple);
    (void)error;
  }
}

// Waits for the send in progress to finish and takes the connection for the next one; the cause
// when it cannot be had ("<what> was stopped", "the connection is closed").
runtime::Task<Status> take_writer(const std::shared_ptr<State>& state, const char* what) {
  while (state->writing) {
    auto [error] = co_await state->write_bell.async_wait(kTuple);
    (void)error;
    auto cs = co_await asio::this_coro::cancellation_state;
    if (cs.cancelled() != asio::cancellation_type::none) co_return Err(std::string(what) + " was stopped");
  }
  if (state->ended || state->closing) {
    co_return Err(state->failure.empty() ? std::string("the connection is closed") : state->failure);
  }
  state->writing = true;
  state->write_moved = steady_clock::now();
  co_return Status{};
}

Status release_writer(State& state, const boost::system::error_code& error) {
  state.writing = false;
  state.write_bell.cancel();
  if (error) return Err(state.failure.empty() ? error.message() : state.failure);
  return Status{};
}

// The message goes out in pieces of one frame each, every piece that went counting as the send
// moving on: the watch ends a send stuck behind a peer that reads nothing.
runtime::Task<Status> send_on_strand(std::shared_ptr<State> state, std::string text) {
  if (Status taken = co_await take_writer(state, "the send"); !taken.ok()) co_return taken;
  const auto start_text = [](auto& ws) { ws.text(true); };
  std::visit(start_text, state->ws);
  boost::system::error_code error;
  std::size_t sent = 0;
  do {
    const std::size_t piece = std::min(kWritePiece, text.size() - sent);
    const bool last = sent + piece == text.size();
    const auto start_write = [&](auto& ws) {
      return ws.async_write_some(last, asio::buffer(text.data() + sent, piece), kTuple);
    };
    auto writing = std::visit(start_write, state->ws);
    auto [piece_error, size] = co_await std::move(writing);
    (void)size;
    error = piece_error;
    if (error) break;
    sent += piece;
    state->write_moved = steady_clock::now();
  } while (sent < text.size());
  co_return release_writer(*state, error);
}

runtime::Task<Status> ping_on_strand(std::shared_ptr<State> state) {
  if (Status taken = co_await take_writer(state, "the ping"); !taken.ok()) co_return taken;
  const auto start_ping = [](auto& ws) { return ws.async_ping({}, kTuple); };
  auto pinging = std::visit(start_ping, state->ws);
  auto [error] = co_await std::move(pinging);
  co_return release_writer(*state, error);
}

runtime::Task<void> close_on_strand(std::shared_ptr<State> state, WsCloseCode code) {
  if (state->ended || state->closing) co_return;
  state->closing = true;
  state->room_bell.cancel();  // the reader must be reading to see the answer to the close
  while (state->writing) {
    auto [error] = co_await state->write_bell.async_wait(kTuple);
    (void)error;
  }
  const websocket::close_reason reason =
      code == WsCloseCode::kNormal ? websocket::close_reason(websocket::close_code::normal) : websocket::close_reason{};
  const auto start_close = [&reason, &state](auto& ws) {
    return ws.async_close(reason, asio::bind_cancellation_slot(state->close_stop.slot(), kTuple));
  };
  auto closing = std::visit(start_close, state->ws);
  auto [error] = co_await std::move(closing);
  if (error) drop_transport(*state);
  // The reader sees the other side's close frame (or the dropped socket) and ends; messages that
  // still come in meanwhile do not put the end off.
  const auto deadline = steady_clock::now() + kCloseTimeout;
  while (!state->ended) {
    const bool late = steady_clock::now() >= deadline;
    if (late) abandon(*state);  // the time ran out; the reader ends on the dropped socket
    state->read_bell.expires_at(late ? steady_clock::now() + kCloseWatchPeriod : deadline);
    auto [waited] = co_await state->read_bell.async_wait(kTuple);
    (void)waited;
  }
}

}  // namespace

WebSocketClient::WebSocketClient(std::shared_ptr<State> state) : state_(std::move(state)) {}

WebSocketClient::~WebSocketClient() {
  if (!state_ || state_->ended) return;
  asio::post(state_->strand, [state = state_] {
    state->closing = true;
    drop_transport(*state);
  });
}

runtime::Task<Result<std::unique_ptr<WebSocketClient>>> WebSocketClient::connect(std::string url,
                                                                                std::chrono::milliseconds timeout,
                                                                                runtime::CancellationToken cancel,
                                                                                std::size_t max_message_bytes) {
  auto parsed = parse_ws_url(url);
  if (!parsed) co_return Err(parsed);
  Result<std::unique_ptr<ssl::context>> trust = std::unique_ptr<ssl::context>();
  if (parsed->tls) trust = make_tls_context();
  auto opened = co_await open_connection(std::move(url), std::move(*parsed), std::move(trust), timeout,
                                         std::move(cancel), max_message_bytes);
  if (!opened) co_return Err(opened);
  co_return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(*opened)));
}

runtime::Task<Result<std::unique_ptr<WebSocketClient>>> WebSocketClient::connect(runtime::Runtime& runtime,
                                                                                std::string url,
                                                                                std::chrono::milliseconds timeout,
                                                                                runtime::CancellationToken cancel,
                                                                                std::size_t max_message_bytes) {
  auto parsed = parse_ws_url(url);
  if (!parsed) co_return Err(parsed);
  Result<std::unique_ptr<ssl::context>> trust = std::unique_ptr<ssl::context>();
  if (parsed->tls) {
    auto load = [] { return make_tls_context(); };
    trust = co_await runtime.run_blocking(std::move(load));
  }
  auto opened = co_await open_connection(std::move(url), std::move(*parsed), std::move(trust), timeout,
                                         std::move(cancel), max_message_bytes);
  if (!opened) co_return Err(opened);
  co_return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(*opened)));
}

runtime::Task<Status> WebSocketClient::send_text(std::string text) {
  co_return co_await await_on_strand(state_, send_on_strand(state_, std::move(text)));
}

runtime::Task<WsRead> WebSocketClient::read_text(std::chrono::milliseconds wait, runtime::CancellationToken cancel) {
  co_return co_await await_on_strand(state_, read_on_strand(state_, wait, std::move(cancel)));
}

runtime::Task<void> WebSocketClient::close(WsCloseCode code) {
  co_await await_on_strand(state_, close_on_strand(state_, code));
}

bool WebSocketClient::ended() const { return state_->ended; }

void WebSocketClient::set_send_stall_limit(std::chrono::milliseconds limit) {
  asio::post(state_->strand, [state = state_, limit] {
    state->send_stall_limit = std::max(limit, std::chrono::milliseconds(1));
  });
}

runtime::Task<Status> WebSocketClient::send_ping() {
  co_return co_await await_on_strand(state_, ping_on_strand(state_));
}

steady_clock::time_point WebSocketClient::last_heard() const {
  return steady_clock::time_point(steady_clock::duration(state_->last_heard.load()));
}

}  // namespace quorvex::net
