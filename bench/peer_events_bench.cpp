// The peer event stream's fan-out: `subscribers` peers hold GET /v1/events open on a peer server
// (the real connection handler over net::HttpServer on 127.0.0.1) while a plain thread publishes
// `rate` events a second for `seconds` seconds on the controller, as the window's
// vantor_peer_publish_event does. Each peer is a thread of its own reading its socket and the
// server-sent events in it. The bench reports whether every peer received every event in order
// without a lag notice, the delivery latency (publish to the peer's read) over all peers and events,
// and the CPU time of the whole process per second of stream.
//
//   peer_events_bench [subscribers=64] [rate=1000] [seconds=10]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/http_server.h"
#include "peer/peer_connection.h"
#include "peer/core/peer_controller.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct PeerTally {
  long received = 0;
  long lag_notices = 0;
  bool in_order = true;
  bool saw_ready = false;
  std::vector<std::int64_t> latencies_ns;
};

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The peers read their events without a JSON parser, so that the bench's CPU is mostly the
// server's: the events are compact objects the bench made itself.
std::string event_type(std::string_view event) {
  const std::string_view key = "\"type\":\"";
  const auto at = event.find(key);
  if (at == std::string_view::npos) return {};
  const auto end = event.find('"', at + key.size());
  return std::string(event.substr(at + key.size(), end - at - key.size()));
}

std::int64_t number_member(std::string_view event, std::string_view key) {
  const auto at = event.find(key);
  if (at == std::string_view::npos) return -1;
  return std::strtoll(event.data() + at + key.size(), nullptr, 10);
}

// Reads the stream until the event {"type":"end"} (or the connection ends).
PeerTally read_peer(std::uint16_t port, const std::string& token, long expected, std::promise<void>& ready) {
  PeerTally tally;
  tally.latencies_ns.reserve(static_cast<std::size_t>(expected));
  const int fd = connect_to(port);
  if (fd < 0) {
    ready.set_value();
    return tally;
  }
  const std::string request = "GET /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                              "\r\nAccept: text/event-stream\r\n\r\n";
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string buffer;
  char chunk[16384];
  long next = 0;
  bool ready_told = false;
  bool ended = false;
  while (!ended) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    const std::int64_t arrived = now_ns();
    buffer.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    while (true) {
      const std::size_t data = buffer.find("data: ", start);
      if (data == std::string::npos) break;
      const std::size_t end = buffer.find("\n\n", data);
      if (end == std::string::npos) break;
      const std::string_view text(buffer.data() + data + 6, end - data - 6);
      start = end + 2;
      const std::string type = event_type(text);
      if (type == "peer_ready") {
        tally.saw_ready = true;
        if (!ready_told) {
          ready_told = true;
          ready.set_value();
        }
      } else if (type == "events_lagged") {
        ++tally.lag_notices;
      } else if (type == "end") {
        ended = true;
        break;
      } else if (type == "bench") {
        const long n = static_cast<long>(number_member(text, "\"n\":"));
        if (n != next) tally.in_order = false;
        next = n + 1;
        ++tally.received;
        tally.latencies_ns.push_back(arrived - number_member(text, "\"at\":"));
      }
    }
    buffer.erase(0, start);
  }
  ::close(fd);
  if (!ready_told) ready.set_value();
  return tally;
}

double percentile_ms(std::vector<std::int64_t>& values, double share) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
  return static_cast<double>(values[at]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int subscribers = argc > 1 ? std::atoi(argv[1]) : 64;
  const int rate = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
  const long total = static_cast<long>(rate) * seconds;

  runtime::Runtime runtime;
  auto controller = std::make_shared<peer::PeerController>();
  auto bound = net::HttpServer::bind_first_free(runtime, "127.0.0.1", 0, 0);
  if (!bound.ok()) {
    std::fprintf(stderr, "bind failed: %s\n", bound.error().c_str());
    return 1;
  }
  std::unique_ptr<net::HttpServer> server = std::move(bound).value();
  const std::uint16_t port = server->port();
  auto serving = std::make_shared<const peer::PeerServing>(
      peer::PeerServing{nullptr, controller, "bench-token", "http://127.0.0.1:" + std::to_string(port), port});
  runtime::CancellationToken stop;
  std::promise<void> served;
  auto serve = [&server, &served, stop, serving]() -> runtime::Task<void> {
    auto handler = [serving](net::HttpRequest request, net::HttpResponder& respond) -> runtime::Task<void> {
      return peer::handle_peer_request(serving, std::move(request), respond);
    };
    co_await server->serve(stop, std::move(handler));
    served.set_value();
  };
  runtime.spawn(std::move(serve));

  std::vector<std::promise<void>> ready(static_cast<std::size_t>(subscribers));
  std::vector<std::future<PeerTally>> peers;
  for (int i = 0; i < subscribers; ++i) {
    peers.push_back(std::async(std::launch::async, [port, total, &ready, i] {
      return read_peer(port, "bench-token", total, ready[static_cast<std::size_t>(i)]);
    }));
  }
  for (auto& one : ready) one.get_future().wait();
  while (controller->subscriber_count() < static_cast<std::size_t>(subscribers)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  const double cpu_before = cpu_seconds();
  const auto started = Clock::now();
  const auto interval = std::chrono::nanoseconds(1'000'000'000L / rate);
  for (long n = 0; n < total; ++n) {
    std::this_thread::sleep_until(started + interval * n);
    controller->publish(Json{{"type", "bench"}, {"n", n}, {"at", now_ns()}, {"text", "a turn's progress line"}});
  }
  controller->publish(Json{{"type", "end"}});
  std::vector<PeerTally> tallies;
  for (auto& peer : peers) tallies.push_back(peer.get());
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  const double cpu = cpu_seconds() - cpu_before;

  long complete = 0;
  long lag_notices = 0;
  long out_of_order = 0;
  std::vector<std::int64_t> latencies;
  for (PeerTally& tally : tallies) {
    if (tally.saw_ready && tally.received == total) ++complete;
    lag_notices += tally.lag_notices;
    if (!tally.in_order) ++out_of_order;
    latencies.insert(latencies.end(), tally.latencies_ns.begin(), tally.latencies_ns.end());
  }
  stop.cancel();
  served.get_future().wait();

  std::printf("subscribers %d, %d events/s for %d s (%ld events each)\n", subscribers, rate, seconds, total);
  std::printf("peers with every event: %ld of %d; lag notices: %ld; out of order: %ld\n", complete, subscribers,
              lag_notices, out_of_order);
  std::printf("latency publish -> peer read: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile_ms(latencies, 0.5),
              percentile_ms(latencies, 0.99), percentile_ms(latencies, 1.0));
  std::printf("wall %.2f s, CPU %.2f s (%.1f%% of one core)\n", wall, cpu, 100.0 * cpu / wall);
  const bool ok = complete == subscribers && lag_notices == 0 && out_of_order == 0;
  std::printf("goal (every peer every event, no lag): %s\n", ok ? "ok" : "MISSED");
  return ok ? 0 : 2;
}
