// The HTTP server under the peer door's most frequent call: `GET /v1/ready` with a bearer token,
// answered with a small JSON body, over many concurrent keep-alive connections. Side by side with
// a minimal Boost.Beast coroutine server (below) answering the same on the same machine; the two
// run in turn (ours, minimal, minimal, ours, ...) and each pair gives a ratio of request rates.
//
//   build/bench/peer_http_bench [pairs=5] [seconds=2] [connections=100] [server_threads=4] [client_threads=4]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "net/http_server.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "spread.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using quorvex::runtime::Task;

constexpr auto kBenchIo = asio::as_tuple(asio::use_awaitable);
constexpr const char* kToken = "Bearer bench-token-0123456789";
constexpr const char* kReadyBody = R"({"ok":true,"peerReady":true,"providerReady":true})";
constexpr const char* kDeniedBody = R"({"ok":false,"error":"Not authorised."})";

// ---- ours ----------------------------------------------------------------------------------------

class OurServer {
 public:
  explicit OurServer(std::size_t threads) : runtime_(quorvex::runtime::RuntimeOptions{threads, 2}) {
    auto bound = quorvex::net::HttpServer::bind_first_free(runtime_, "127.0.0.1", 0, 0);
    if (!bound) {
      std::fprintf(stderr, "bind failed: %s\n", bound.error().c_str());
      std::exit(1);
    }
    server_ = std::move(*bound);
    auto serve = [this]() -> Task<void> {
      auto handler = [](quorvex::net::HttpRequest request, quorvex::net::HttpResponder& respond) -> Task<void> {
        const bool allowed = request.header("Authorization") == std::string_view(kToken);
        if (request.path == "/v1/ready" && allowed) {
          co_await respond.send(quorvex::net::HttpResponse::json(200, kReadyBody));
        } else {
          co_await respond.send(quorvex::net::HttpResponse::json(401, kDeniedBody));
        }
      };
      co_await server_->serve(stop_, handler);
      served_.set_value();
    };
    runtime_.spawn(std::move(serve));
  }
  ~OurServer() {
    stop_.cancel();
    served_.get_future().wait_for(std::chrono::seconds(10));
    runtime_.shutdown();
  }
  std::uint16_t port() const { return server_->port(); }

 private:
  quorvex::runtime::Runtime runtime_;
  std::unique_ptr<quorvex::net::HttpServer> server_;
  quorvex::runtime::CancellationToken stop_;
  std::promise<void> served_;
};

// ---- the minimal Beast server --------------------------------------------------------------------

asio::awaitable<void> minimal_session(beast::tcp_stream stream) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::string_body> request;
    stream.expires_after(std::chrono::seconds(30));
    auto [read_error, read] = co_await http::async_read(stream, buffer, request, kBenchIo);
    if (read_error) break;
    const bool allowed = request[http::field::authorization] == kToken;
    http::response<http::string_body> response{allowed ? http::status::ok : http::status::unauthorized,
                                               request.version()};
    response.set(http::field::content_type, "application/json");
    response.body() = allowed && request.target() == "/v1/ready" ? kReadyBody : kDeniedBody;
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    auto [write_error, written] = co_await http::async_write(stream, response, kBenchIo);
    if (write_error || !response.keep_alive()) break;
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> minimal_accept(tcp::acceptor& acceptor) {
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()), kBenchIo);
    if (error) co_return;
    auto executor = socket.get_executor();
    asio::co_spawn(executor, minimal_session(beast::tcp_stream(std::move(socket))), asio::detached);
  }
}

class MinimalServer {
 public:
  explicit MinimalServer(std::size_t threads)
      : io_(static_cast<int>(threads)), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    asio::co_spawn(io_, minimal_accept(acceptor_), asio::detached);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~MinimalServer() {
    io_.stop();
    for (auto& thread : threads_) thread.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::vector<std::thread> threads_;
};

// ---- the load ------------------------------------------------------------------------------------

struct Load {
  double requests_per_second = 0;
  double p50_us = 0;
  double p99_us = 0;
  std::size_t failures = 0;
};

struct ClientTally {
  std::vector<double> latencies_us;
  std::size_t failures = 0;
};

asio::awaitable<void> client_loop(std::uint16_t port, Clock::time_point until, ClientTally& tally) {
  auto executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  auto [connect_error] = co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), port}, kBenchIo);
  if (connect_error) {
    ++tally.failures;
    co_return;
  }
  socket.set_option(tcp::no_delay(true));
  const std::string request = std::string("GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: ") + kToken +
                              "\r\n\r\n";
  beast::flat_buffer buffer;
  while (Clock::now() < until) {
    const auto started = Clock::now();
    auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(request), kBenchIo);
    if (write_error) {
      ++tally.failures;
      co_return;
    }
    http::response<http::string_body> response;
    auto [read_error, read] = co_await http::async_read(socket, buffer, response, kBenchIo);
    if (read_error || response.result_int() != 200 || response.body() != kReadyBody) {
      ++tally.failures;
      co_return;
    }
    tally.latencies_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
  }
}

Load drive(std::uint16_t port, std::size_t connections, std::size_t client_threads, std::chrono::milliseconds length) {
  asio::io_context io(static_cast<int>(client_threads));
  std::vector<ClientTally> tallies(connections);
  const auto started = Clock::now();
  const auto until = started + length;
  for (std::size_t i = 0; i < connections; ++i) {
    asio::co_spawn(asio::make_strand(io), client_loop(port, until, tallies[i]), asio::detached);
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < client_threads; ++i) threads.emplace_back([&io] { io.run(); });
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::vector<double> all;
  Load load;
  for (auto& tally : tallies) {
    all.insert(all.end(), tally.latencies_us.begin(), tally.latencies_us.end());
    load.failures += tally.failures;
  }
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    load.p50_us = all[all.size() / 2];
    load.p99_us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  load.requests_per_second = static_cast<double>(all.size()) / seconds;
  return load;
}

void print_load(const char* name, const Load& load) {
  std::printf("  %-8s %9.0f req/s   p50 %7.1f us   p99 %8.1f us%s\n", name, load.requests_per_second, load.p50_us,
              load.p99_us, load.failures > 0 ? "   (failures!)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 5;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 2;
  const std::size_t connections = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100;
  const std::size_t server_threads = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 4;
  const std::size_t client_threads = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 4;
  const std::chrono::milliseconds length{seconds * 1000};
  std::printf("GET /v1/ready, %zu keep-alive connections, %d s a run, %zu server threads, %zu client threads\n",
              connections, seconds, server_threads, client_threads);

  std::vector<double> ratios;
  std::vector<double> ours_p50;
  std::vector<double> ours_p99;
  std::vector<double> minimal_p50;
  std::vector<double> minimal_p99;
  std::size_t failures = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    Load ours;
    Load minimal;
    const auto run_ours = [&] {
      OurServer server(server_threads);
      ours = drive(server.port(), connections, client_threads, length);
    };
    const auto run_minimal = [&] {
      MinimalServer server(server_threads);
      minimal = drive(server.port(), connections, client_threads, length);
    };
    if (pair % 2 == 0) {
      run_ours();
      run_minimal();
    } else {
      run_minimal();
      run_ours();
    }
    failures += ours.failures + minimal.failures;
    std::printf("pair %d: ratio %.3f\n", pair + 1, ours.requests_per_second / minimal.requests_per_second);
    print_load("ours", ours);
    print_load("minimal", minimal);
    ratios.push_back(ours.requests_per_second / minimal.requests_per_second);
    ours_p50.push_back(ours.p50_us);
    ours_p99.push_back(ours.p99_us);
    minimal_p50.push_back(minimal.p50_us);
    minimal_p99.push_back(minimal.p99_us);
  }
  const auto ratio = quorvex::bench::spread_of(ratios);
  const auto o50 = quorvex::bench::spread_of(ours_p50);
  const auto o99 = quorvex::bench::spread_of(ours_p99);
  const auto m50 = quorvex::bench::spread_of(minimal_p50);
  const auto m99 = quorvex::bench::spread_of(minimal_p99);
  std::printf("request rate ours/minimal over %d pairs: min %.3f  median %.3f  max %.3f (goal >= 0.8): %s\n", pairs,
              ratio.min, ratio.median, ratio.max, ratio.median >= 0.8 ? "ok" : "MISSED");
  std::printf("p50 us (median of runs): ours %.1f, minimal %.1f; p99 us: ours %.1f, minimal %.1f\n", o50.median,
              m50.median, o99.median, m99.median);
  if (failures > 0) std::printf("failed connections: %zu\n", failures);
  return failures > 0 ? 1 : 0;
}
