#include "net/http_server.h"

#include <atomic>
#include <exception>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "net/connection_seats.h"
#include "net/http_connection.h"
#include "net/http_plain_head.h"
#include "runtime/task_group.h"
#include "runtime/timer.h"
#include "support/diag.h"
#include "support/text.h"

namespace quorvex::net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kAcceptIo = asio::as_tuple(asio::use_awaitable);
// After an accept error (too many open files, say) the next accept waits this long, so a lasting
// error does not spin.
constexpr std::chrono::milliseconds kAcceptErrorPause{50};

std::string endpoint_text(const tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

// The open connections: all of them, and those of each of the server's threads.
struct OpenCounts {
  explicit OpenCounts(std::size_t homes) : on_home(homes) {}
  std::atomic<std::size_t> all{0};
  std::vector<std::atomic<std::size_t>> on_home;
};

// Keeps one place of the open-connection counts taken while the connection's task exists.
class OpenPlace {
 public:
  OpenPlace(std::shared_ptr<OpenCounts> open, std::optional<std::size_t> home)
      : open_(std::move(open)), home_(home) {
    open_->all.fetch_add(1);
    if (home_) open_->on_home[*home_].fetch_add(1);
  }
  OpenPlace(const OpenPlace&) = delete;
  OpenPlace& operator=(const OpenPlace&) = delete;
  ~OpenPlace() {
    if (home_) open_->on_home[*home_].fetch_sub(1);
    open_->all.fetch_sub(1);
  }

 private:
  std::shared_ptr<OpenCounts> open_;
  std::optional<std::size_t> home_;
};

}  // namespace

struct HttpServer::State {
  State(runtime::Runtime& runtime, std::vector<runtime::Executor> home_executors, HttpServerLimits server_limits)
      : homes(std::move(home_executors)),
        limits(std::move(server_limits)),
        seats(limits.max_connections),
        acceptor(homes.empty() ? runtime.executor() : homes.front()),
        open(std::make_shared<OpenCounts>(homes.size())),
        connections(runtime, "http-connections") {}

  // The threads of the connections, the listener's first; none: a strand each on the workers.
  std::vector<runtime::Executor> homes;
  HttpServerLimits limits;
  ConnectionSeats seats;
  tcp::acceptor acceptor;
  std::uint16_t port = 0;
  std::shared_ptr<OpenCounts> open;
  runtime::TaskGroup connections;
};

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (ascii_equal_ignoring_case(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

std::optional<std::string_view> HttpHeadView::header(std::string_view name) const {
  for (const HttpHeaderView& h : headers) {
    if (ascii_equal_ignoring_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

HttpResponse HttpResponse::json(unsigned status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

Result<std::unique_ptr<HttpServer>> HttpServer::bind_first_free(runtime::Runtime& runtime, const std::string& address,
                                                                std::uint16_t first_port, std::uint16_t last_port,
                                                                HttpServerLimits limits) {
  return bind(runtime, {}, address, first_port, last_port, std::move(limits));
}

Result<std::unique_ptr<HttpServer>> HttpServer::bind_first_free_on(runtime::Runtime& runtime, runtime::Executor home,
                                                                   const std::string& address, std::uint16_t first_port,
                                                                   std::uint16_t last_port, HttpServerLimits limits) {
  return bind(runtime, {std::move(home)}, address, first_port, last_port, std::move(limits));
}

Result<std::unique_ptr<HttpServer>> HttpServer::bind_first_free_on(runtime::Runtime& runtime,
                                                                   std::vector<runtime::Executor> homes,
                                                                   const std::string& address, std::uint16_t first_port,
                                                                   std::uint16_t last_port, HttpServerLimits limits) {
  if (homes.empty()) return Err("No thread to serve on.");
  return bind(runtime, std::move(homes), address, first_port, last_port, std::move(limits));
}

Result<std::unique_ptr<HttpServer>> HttpServer::bind(runtime::Runtime& runtime, std::vector<runtime::Executor> homes,
                                                     const std::string& address, std::uint16_t first_port,
                                                     std::uint16_t last_port, HttpServerLimits limits) {
  boost::system::error_code error;
  const auto ip = asio::ip::make_address(address, error);
  if (error) return Err("Not an IP address to listen on: " + address);
  if (first_port == 0) last_port = 0;
  if (last_port < first_port) return Err("No port to listen on: the range ends before it starts.");
  auto state = std::make_shared<HttpServer::State>(runtime, std::move(homes), std::move(limits));
  std::string last_failure;
  for (std::uint32_t port = first_port; port <= last_port; ++port) {
    const tcp::endpoint at(ip, static_cast<std::uint16_t>(port));
    tcp::acceptor& acceptor = state->acceptor;
    if (acceptor.is_open()) acceptor.close(error);
    acceptor.open(at.protocol(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(at, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (!error) {
      state->port = acceptor.local_endpoint().port();
      return std::unique_ptr<HttpServer>(new HttpServer(std::move(state)));
    }
    last_failure = "Could not listen on " + endpoint_text(at) + ": " + error.message();
  }
  if (state->acceptor.is_open()) state->acceptor.close(error);
  return Err(last_failure);
}

HttpServer::HttpServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

HttpServer::~HttpServer() {
  state_->connections.cancel();
  boost::system::error_code ignored;
  if (state_->acceptor.is_open()) state_->acceptor.close(ignored);
}

std::uint16_t HttpServer::port() const { return state_->port; }

std::size_t HttpServer::open_connections() const { return state_->open->all.load(); }

namespace {

void start_connection(HttpServer::State& state, const std::shared_ptr<const HttpConnectionContext>& context,
                      tcp::socket socket);

runtime::Task<void> accept_connections(std::shared_ptr<HttpServer::State> state,
                                       std::shared_ptr<const HttpConnectionContext> context) {
  for (;;) {
    auto [error, socket] = co_await state->acceptor.async_accept(kAcceptIo);
    auto cancellation = co_await asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != asio::cancellation_type::none || !state->acceptor.is_open()) co_return;
    if (error) {
      diag::line(state->limits.diag_tag, "accept error: " + error.message());
      co_await runtime::sleep_for(kAcceptErrorPause);
      continue;
    }
    start_connection(*state, context, std::move(socket));
  }
}

}  // namespace

namespace {

// The server's thread that serves the fewest connections now (the first of those that serve equally
// few, so a lone client is served on the listener's own thread).
std::size_t least_busy_home(const HttpServer::State& state) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < state.homes.size(); ++i) {
    if (state.open->on_home[i].load() < state.open->on_home[best].load()) best = i;
  }
  return best;
}

// Serves one accepted socket as a task of the group, or closes it at once when the server is full
// of connections whose requests are being answered, or stopping. A full server gives the newcomer
// the place of the connection that has waited longest for a request.
void start_connection(HttpServer::State& state, const std::shared_ptr<const HttpConnectionContext>& context,
                      tcp::socket socket) {
  boost::system::error_code error;
  const auto peer = socket.remote_endpoint(error);
  if (error) return;  // gone already
  std::shared_ptr<ConnectionSeat> seat = state.seats.take();
  if (!seat) {
    socket.close(error);
    return;
  }
  const std::optional<std::size_t> home = state.homes.empty() ? std::nullopt : std::optional(least_busy_home(state));
  auto held = std::make_shared<tcp::socket>(std::move(socket));
  std::shared_ptr<QuickLane> lane = home && *home < context->lanes.size() ? context->lanes[*home] : nullptr;
  auto serve = [context, held, seat, lane, place = std::make_shared<OpenPlace>(state.open, home),
                peer = endpoint_text(peer)]() -> runtime::Task<void> {
    auto keep_place = place;
    auto keep_seat = seat;
    co_await serve_http_connection(context, std::move(*held), peer, *keep_seat, lane);
  };
  const bool started = home ? state.connections.spawn_on(state.homes[*home], std::move(serve))
                            : state.connections.spawn(std::move(serve));
  if (!started) held->close(error);
}

}  // namespace

runtime::Task<void> HttpServer::serve(runtime::CancellationToken stop, HttpHandler handler) {
  return serve(std::move(stop), std::move(handler), HttpQuickHandler{});
}

runtime::Task<void> HttpServer::serve(runtime::CancellationToken stop, HttpHandler handler, HttpQuickHandler quick) {
  auto state = state_;
  auto context = std::make_shared<HttpConnectionContext>();
  context->limits = state->limits;
  context->handler = std::move(handler);
  context->quick = std::move(quick);
  context->stopping = state->connections.token();
  // Connections that ask quick requests wait for them together, a lane on each of the threads.
  if (context->quick) {
    for (const runtime::Executor& home : state->homes) {
      Result<std::shared_ptr<QuickLane>> lane = QuickLane::open(home);
      if (!lane.ok()) diag::line(state->limits.diag_tag, "quick requests are read one by one: " + lane.error());
      context->lanes.push_back(lane.ok() ? std::move(lane).value() : nullptr);
    }
  }
  try {
    auto accepting = accept_connections(state, context);
    co_await runtime::until_cancelled(stop, std::move(accepting));
  } catch (const boost::system::system_error&) {
    // the serving task itself was cancelled
  }
  boost::system::error_code ignored;
  state->acceptor.close(ignored);
  state->connections.cancel();
}

}  // namespace quorvex::net
