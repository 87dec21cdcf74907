// The HTTP server on real sockets on 127.0.0.1, driven by a blocking raw-socket client.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "net/http_server.h"
#include "net/http_test_client.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"

namespace quorvex::net {
namespace {

using namespace std::chrono_literals;
using runtime::CancellationToken;
using runtime::Task;
using quorvex::testing::HttpTestClient;

template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return predicate();
}

// Where the server's listener and connections live: a strand each on the workers, all on one
// thread of the runtime's own, or on three such threads (the listener on the first).
enum class ServedOn { kWorkers, kOwnThread, kThreeThreads };

// A server on 127.0.0.1 at a port the system picks, serving `handler` until the fixture ends.
class ServedHttp {
 public:
  explicit ServedHttp(HttpHandler handler, HttpServerLimits limits = {}, ServedOn on = ServedOn::kWorkers,
                      HttpQuickHandler quick = {}) {
    std::optional<runtime::Executor> home;
    Result<std::unique_ptr<HttpServer>> bound = Err("not bound");
    if (on == ServedOn::kThreeThreads) {
      std::vector<runtime::Executor> homes;
      for (const char* name : {"http-test", "http-test-2", "http-test-3"}) homes.push_back(*runtime_.dedicated_thread(name));
      home = homes.front();
      bound = HttpServer::bind_first_free_on(runtime_, std::move(homes), "127.0.0.1", 0, 0, std::move(limits));
    } else if (on == ServedOn::kOwnThread) {
      home = runtime_.dedicated_thread("http-test");
      bound = HttpServer::bind_first_free_on(runtime_, *home, "127.0.0.1", 0, 0, std::move(limits));
    } else {
      bound = HttpServer::bind_first_free(runtime_, "127.0.0.1", 0, 0, std::move(limits));
    }
    if (!bound) throw std::runtime_error(bound.error());
    server_ = std::move(*bound);
    auto serve = [this, handler = std::move(handler), quick = std::move(quick)]() -> Task<void> {
      if (quick) {
        co_await server_->serve(stop_, handler, quick);
      } else {
        co_await server_->serve(stop_, handler);
      }
      served_.set_value();
    };
    if (home) {
      runtime_.spawn_on(*home, std::move(serve));
    } else {
      runtime_.spawn(std::move(serve));
    }
  }
  runtime::Runtime& runtime() { return runtime_; }
  ~ServedHttp() {
    stop();
    runtime_.shutdown();
  }

  std::uint16_t port() const { return server_->port(); }
  HttpServer& server() { return *server_; }
  // Stops serving and waits (bounded) for serve() to return; true when it did.
  bool stop() {
    stop_.cancel();
    if (!stopped_) stopped_ = served_future_.wait_for(10s) == std::future_status::ready;
    return stopped_;
  }

 private:
  runtime::Runtime runtime_{runtime::RuntimeOptions{4, 4}};
  std::unique_ptr<HttpServer> server_;
  CancellationToken stop_;
  std::promise<void> served_;
  std::future<void> served_future_ = served_.get_future();
  bool stopped_ = false;
};

Task<void> answer_with_path(HttpRequest request, HttpResponder& respond) {
  auto answer = HttpResponse::json(200, "{\"path\":\"" + request.path + "\"}");
  co_await respond.send(std::move(answer));
}

TEST(HttpServer, KeepsTheConnectionAliveAcrossRequests) {
  std::atomic<int> seen{0};
  ServedHttp served([&seen](HttpRequest request, HttpResponder& respond) -> Task<void> {
    ++seen;
    auto answer = HttpResponse::json(200, "{\"path\":\"" + request.path + "\",\"auth\":\"" +
                                              std::string(request.header("AUTHORIZATION").value_or("")) +
                                              "\",\"target\":\"" + request.target + "\"}");
    co_await respond.send(std::move(answer));
  });
  HttpTestClient client(served.port());
  for (int i = 0; i < 3; ++i) {
    client.send("GET /v1/ready?n=" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t\r\n\r\n");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, 200u);
    EXPECT_EQ(answer->content_type, "application/json");
    EXPECT_EQ(answer->body, "{\"path\":\"/v1/ready\",\"auth\":\"Bearer t\",\"target\":\"/v1/ready?n=" +
                                std::to_string(i) + "\"}");
    EXPECT_TRUE(answer->keep_alive);
  }
  EXPECT_EQ(seen.load(), 3);
  EXPECT_EQ(served.server().open_connections(), 1u);

  // Two requests sent back to back are answered in order.
  client.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto first = client.read_answer();
  auto second = client.read_answer();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, R"({"path":"/a","auth":"","target":"/a"})");
  EXPECT_EQ(second->body, R"({"path":"/b","auth":"","target":"/b"})");
  EXPECT_FALSE(second->keep_alive);
  EXPECT_TRUE(client.read_to_end().closed);
}

// Answers of a plain GET given at once by a quick handler: what the client reads is byte for byte what
// the handler's own answers are, over several rounds of pipelined and split requests on one kept-alive
// connection, and the handler sees only what the quick handler leaves to it.
TEST(HttpServer, AQuickHandlerAnswersWhatItTakesWithTheHandlersBytesAndLeavesTheRest) {
  static const std::string kReady = R"({"ok":true,"ready":true})";
  static const std::string kLarge = "{\"pad\":\"" + std::string(8 * 1024 * 1024, 'p') + "\"}";
  auto handler = [](std::atomic<int>& calls) {
    return [&calls](HttpRequest request, HttpResponder& respond) -> Task<void> {
      ++calls;
      if (request.path == "/ready") {
        co_await respond.send_json(200, kReady);
      } else if (request.path == "/large") {
        co_await respond.send_json(200, kLarge);
      } else {
        co_await respond.send(HttpResponse::json(404, "{\"path\":\"" + request.path + "\"}"));
      }
    };
  };
  std::atomic<int> asked{0};
  auto quick = [&asked](const HttpHeadView& head) -> std::optional<HttpQuickAnswer> {
    ++asked;
    if (head.header("X-Key") != std::optional<std::string_view>("k")) return std::nullopt;
    if (head.target == "/ready") return HttpQuickAnswer{200, kReady};
    if (head.target == "/large") return HttpQuickAnswer{200, kLarge};
    return std::nullopt;
  };
  const std::string ready = "GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n";
  struct Send {
    std::string bytes;
    int answers;  // how many answers it brings
    int asked;    // how many of its requests the quick handler is asked about
    int taken;    // how many it answers
  };
  const std::vector<Send> sends{
      {ready, 1, 1, 1},
      {ready + "GET /ready HTTP/1.1\r\nhost: x\r\nx-key:   k \t\r\n\r\n" + ready, 3, 3, 3},
      {"GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: other\r\n\r\n" + ready, 2, 2, 1},
      {"GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nContent-Length: 0\r\n\r\n", 1, 0, 0},
      {"POST /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nContent-Length: 2\r\n\r\n{}" + ready, 2, 1, 1},
      {"GET /other HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\nGET /ready HTTP/1.2\r\nHost: x\r\nX-Key: k\r\n\r\n", 2,
       2, 1},
      // A head cut in two: the parser reads its rest, and the handler answers it.
      {"GET /ready HTTP/1.1\r\nHo", 0, 0, 0},
      {"st: x\r\nX-Key: k\r\n\r\n" + ready, 2, 1, 1},
      // More than the socket takes at once.
      {"GET /large HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n" + ready, 2, 2, 2},
      {"GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nConnection: close\r\n\r\n", 1, 0, 0},
  };
  int answers = 0;
  int asked_about = 0;
  int taken = 0;
  for (const Send& send : sends) {
    answers += send.answers;
    asked_about += send.asked;
    taken += send.taken;
  }

  // One answer's bytes as sent: its head, then as many bytes as its length says.
  auto read_raw_answer = [](HttpTestClient& client) {
    std::string head = client.read_head();
    const std::size_t length_at = head.find("Content-Length: ");
    if (length_at == std::string::npos) return head;
    const std::size_t length = std::stoul(head.substr(length_at + 16));
    return head + client.read_bytes(length);
  };
  // What one connection reads for each send, sent once the answers to the one before have come.
  auto exchange = [&](ServedHttp& served) {
    HttpTestClient client(served.port());
    std::vector<std::string> read;
    for (const Send& send : sends) {
      client.send(send.bytes);
      std::string bytes;
      for (int i = 0; i < send.answers; ++i) {
        const std::string one = read_raw_answer(client);
        EXPECT_FALSE(one.empty()) << "answer " << i << " to send " << read.size();
        bytes += one;
      }
      read.push_back(std::move(bytes));
    }
    const auto rest = client.read_to_end();
    EXPECT_TRUE(rest.closed);
    EXPECT_EQ(rest.bytes, "");
    return read;
  };
  for (const ServedOn on : {ServedOn::kWorkers, ServedOn::kThreeThreads}) {
    std::atomic<int> plain_calls{0};
    std::vector<std::string> plain;
    {
      ServedHttp served(handler(plain_calls), {}, on);
      plain = exchange(served);
    }
    EXPECT_EQ(plain_calls.load(), answers);
    ASSERT_EQ(plain.size(), sends.size());
    EXPECT_TRUE(plain.front().starts_with("HTTP/1.1 200 OK\r\n")) << plain.front();
    EXPECT_NE(plain.back().find("Connection: close"), std::string::npos) << plain.back();

    for (int round = 0; round < 3; ++round) {
      std::atomic<int> calls{0};
      asked = 0;
      ServedHttp served(handler(calls), {}, on, quick);
      // Alone on its thread at first; then beside a few others on every thread, reading on its own;
      // then beside many, in the lane.
      const std::size_t idle_count = round == 0 ? 0 : round == 1 ? 6 : 30;
      std::vector<std::unique_ptr<HttpTestClient>> idle;
      for (std::size_t i = 0; i < idle_count; ++i) idle.push_back(std::make_unique<HttpTestClient>(served.port()));
      ASSERT_TRUE(eventually([&] { return served.server().open_connections() == idle.size(); }));
      const std::vector<std::string> got = exchange(served);
      ASSERT_EQ(got.size(), plain.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].size(), plain[i].size()) << "send " << i << ", round " << round;
        EXPECT_TRUE(got[i] == plain[i]) << "send " << i << ", round " << round;
      }
      EXPECT_EQ(calls.load(), answers - taken) << round;
      EXPECT_EQ(asked.load(), asked_about) << round;
    }
  }
}

// A server whose quick handler answers GET /ready (with X-Key: k) and whose handler answers the rest
// with their path; `large` is a quick answer larger than a socket takes at once.
const std::string& quick_ready_text() {
  static const std::string text = R"({"ok":true,"ready":true})";
  return text;
}
// A quick answer small enough to be joined with others in one send.
const std::string& quick_medium_text() {
  static const std::string text = "{\"pad\":\"" + std::string(4000, 'm') + "\"}";
  return text;
}
const std::string& quick_large_text() {
  static const std::string text = "{\"pad\":\"" + std::string(8 * 1024 * 1024, 'q') + "\"}";
  return text;
}
std::optional<HttpQuickAnswer> quick_ready(const HttpHeadView& head) {
  if (head.header("X-Key") != std::optional<std::string_view>("k")) return std::nullopt;
  if (head.target == "/ready") return HttpQuickAnswer{200, quick_ready_text()};
  if (head.target == "/large") return HttpQuickAnswer{200, quick_large_text()};
  if (head.target == "/medium") return HttpQuickAnswer{200, quick_medium_text()};
  return std::nullopt;
}
constexpr std::string_view kQuickReady = "GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n";

void expect_quick_ready(HttpTestClient& client, const std::string& at) {
  auto answer = client.read_answer();
  ASSERT_TRUE(answer) << at;
  EXPECT_EQ(answer->status, 200u) << at;
  EXPECT_EQ(answer->body, quick_ready_text()) << at;
}

// Connections that send nothing, opened and seated on the server's threads (as many on each).
std::vector<std::unique_ptr<HttpTestClient>> idle_neighbours(ServedHttp& served, std::size_t count) {
  const std::size_t before = served.server().open_connections();
  std::vector<std::unique_ptr<HttpTestClient>> idle;
  for (std::size_t i = 0; i < count; ++i) idle.push_back(std::make_unique<HttpTestClient>(served.port()));
  EXPECT_TRUE(eventually([&] { return served.server().open_connections() == before + count; }));
  return idle;
}

// Connections that wait for their next request after quick answers, several on each thread or each
// alone on its thread, are timed out, given up for a newcomer, closed by their clients and by the
// server's stop as any connection waiting for a request is, on one thread and on three; and they go
// on serving turn after turn of quick and other requests.
TEST(HttpServer, ConnectionsWaitingAfterQuickAnswersAreTimedOutGivenUpAndStoppedAsAnyOther) {
  struct Case {
    ServedOn on;
    std::size_t clients;  // the most connections open at once in each block
    const char* where;
  };
  // In the lane where a thread serves many, each reading on its own where it serves few.
  const Case cases[] = {
      {ServedOn::kOwnThread, 12, "twelve on one thread"},
      {ServedOn::kThreeThreads, 30, "ten on each of three threads"},
      {ServedOn::kOwnThread, 1, "one alone on one thread"},
      {ServedOn::kThreeThreads, 6, "two on each of three threads"},
  };
  for (const Case& served_case : cases) {
    const ServedOn on = served_case.on;
    const std::string where = served_case.where;
    const std::size_t client_count = served_case.clients;
    {
      // The header time counts from each answer, quick or not: quiet past it, the connections close.
      // A client's quiet between turns is the pause and the other clients' round trips, which take
      // their time on a loaded machine: the pause leaves room for them under the header time.
      HttpServerLimits limits;
      limits.header_timeout = 2000ms;
      ServedHttp served(answer_with_path, limits, on, quick_ready);
      std::vector<std::unique_ptr<HttpTestClient>> clients;
      for (std::size_t i = 0; i < client_count; ++i) clients.push_back(std::make_unique<HttpTestClient>(served.port()));
      for (int turn = 0; turn < 4; ++turn) {
        for (auto& client : clients) {
          client->send(kQuickReady);
          expect_quick_ready(*client, where + ", turn " + std::to_string(turn));
          client->get("/turn" + std::to_string(turn));
          auto answer = client->read_answer();
          ASSERT_TRUE(answer) << where;
          EXPECT_EQ(answer->body, "{\"path\":\"/turn" + std::to_string(turn) + "\"}") << where;
          client->send(std::string(kQuickReady) + std::string(kQuickReady));
          expect_quick_ready(*client, where + ", pipelined 1");
          expect_quick_ready(*client, where + ", pipelined 2");
        }
        // Each turn comes well within the time from the answer before, the last past the time counted
        // from the first.
        if (turn < 3) std::this_thread::sleep_for(700ms);
      }
      const auto answered = std::chrono::steady_clock::now();
      const auto rest = clients.back()->read_to_end();
      EXPECT_TRUE(rest.closed) << where;
      EXPECT_EQ(rest.bytes, "") << where;
      EXPECT_GE(std::chrono::steady_clock::now() - answered, limits.header_timeout - 200ms) << where;
      for (auto& client : clients) EXPECT_TRUE(client->read_to_end().closed) << where;
      EXPECT_TRUE(eventually([&] { return served.server().open_connections() == 0; })) << where;
    }
    {
      // Every place taken by connections waiting after quick answers: a newcomer takes the place of
      // the one that waited longest, and the others go on.
      HttpServerLimits limits;
      limits.max_connections = client_count;
      ServedHttp served(answer_with_path, limits, on, quick_ready);
      std::vector<std::unique_ptr<HttpTestClient>> clients;
      for (std::size_t i = 0; i < client_count; ++i) {
        clients.push_back(std::make_unique<HttpTestClient>(served.port()));
        clients.back()->send(kQuickReady);
        expect_quick_ready(*clients.back(), where + ", client " + std::to_string(i));
        std::this_thread::sleep_for(10ms);
      }
      for (std::size_t i = 1; i < client_count; ++i) {
        clients[i]->send(kQuickReady);
        expect_quick_ready(*clients[i], where + ", client " + std::to_string(i) + " again");
      }
      HttpTestClient extra(served.port(), 5s);
      extra.send(kQuickReady);
      expect_quick_ready(extra, where + ", extra");
      const auto rest = clients.front()->read_to_end();
      EXPECT_TRUE(rest.closed) << where;
      EXPECT_EQ(rest.bytes, "") << where;
      for (std::size_t i = 1; i < client_count; ++i) {
        clients[i]->send(kQuickReady);
        expect_quick_ready(*clients[i], where + ", client " + std::to_string(i) + " after the newcomer");
        clients[i]->get("/again");
        auto answer = clients[i]->read_answer();
        ASSERT_TRUE(answer) << where;
        EXPECT_EQ(answer->body, R"({"path":"/again"})") << where;
      }
    }
    {
      // A client that goes away while its connection waits leaves no connection behind; the stop
      // closes the ones that still wait.
      ServedHttp served(answer_with_path, {}, on, quick_ready);
      std::vector<std::unique_ptr<HttpTestClient>> clients;
      for (std::size_t i = 0; i < client_count; ++i) {
        clients.push_back(std::make_unique<HttpTestClient>(served.port()));
        clients.back()->send(kQuickReady);
        expect_quick_ready(*clients.back(), where + ", client " + std::to_string(i));
      }
      for (std::size_t i = 0; i < client_count; ++i) {
        clients[i]->send(kQuickReady);
        expect_quick_ready(*clients[i], where + ", client " + std::to_string(i) + " again");
      }
      for (std::size_t i = 0; i < client_count / 2; ++i) clients[i]->close();
      const std::size_t still_open = client_count - client_count / 2;
      EXPECT_TRUE(eventually([&] { return served.server().open_connections() == still_open; })) << where;
      ASSERT_TRUE(served.stop()) << where;
      for (std::size_t i = client_count / 2; i < client_count; ++i) {
        EXPECT_TRUE(clients[i]->read_to_end().closed) << where << ", client " << i;
      }
      EXPECT_TRUE(eventually([&] { return served.server().open_connections() == 0; })) << where;
    }
    {
      // The quick handler's answer is what it says at each request, however alike the last one was:
      // the same status and length with other bytes, another status, another length.
      static const std::array<std::string, 3> kTexts{R"({"n":1})", R"({"n":2})", R"({"n":"three"})"};
      std::atomic<int> asked{0};
      auto changing = [&asked](const HttpHeadView&) -> std::optional<HttpQuickAnswer> {
        const int n = asked++;
        return HttpQuickAnswer{n % 4 == 3 ? 404u : 200u, kTexts[static_cast<std::size_t>(n) % 3]};
      };
      ServedHttp served(answer_with_path, {}, on, changing);
      const auto idle = idle_neighbours(served, client_count - 1);
      HttpTestClient client(served.port());
      int expected = 0;
      for (int turn = 0; turn < 4; ++turn) {
        client.send(std::string(kQuickReady) + std::string(kQuickReady) + std::string(kQuickReady));
        for (int i = 0; i < 3; ++i, ++expected) {
          auto answer = client.read_answer();
          ASSERT_TRUE(answer) << where;
          EXPECT_EQ(answer->status, expected % 4 == 3 ? 404u : 200u) << where << ", answer " << expected;
          EXPECT_EQ(answer->body, kTexts[static_cast<std::size_t>(expected) % 3]) << where << ", answer " << expected;
        }
      }
    }
    {
      // A client that asks again and again, one request at a time, without reading: the answers the
      // socket does not take at once are sent on as the client reads, every one whole and in order,
      // and the connection goes on.
      ServedHttp served(answer_with_path, {}, on, quick_ready);
      const auto idle = idle_neighbours(served, client_count - 1);
      HttpTestClient client(served.port());
      // Shrunk on the open connection, the buffer keeps room for more than a segment: below that the
      // kernel lets one small window through about every 200 ms, to any sender (a buffer made small
      // before connecting is read through in the test below).
      client.shrink_receive_buffer(256 * 1024);
      constexpr std::string_view kMedium = "GET /medium HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n";
      constexpr int kAsked = 2000;  // answers of 4 KB, more than the two sockets' buffers hold
      for (int i = 0; i < kAsked; ++i) {
        client.send(kMedium);
        std::this_thread::sleep_for(200us);  // mostly a read of its own for each request
      }
      for (int i = 0; i < kAsked; ++i) {
        auto unread = client.read_answer();
        ASSERT_TRUE(unread) << where << ", unread answer " << i;
        ASSERT_EQ(unread->body, quick_medium_text()) << where << ", unread answer " << i;
      }
      client.send(kQuickReady);
      expect_quick_ready(client, where + ", after the unread ones");
      client.get("/after");
      auto answer = client.read_answer();
      ASSERT_TRUE(answer) << where;
      EXPECT_EQ(answer->body, R"({"path":"/after"})") << where;
    }
    {
      // A quick answer the client does not take within the write time closes its connection, and
      // others are served meanwhile.
      HttpServerLimits limits;
      limits.write_timeout = 200ms;
      ServedHttp served(answer_with_path, limits, on, quick_ready);
      const auto idle = idle_neighbours(served, client_count > 2 ? client_count - 2 : 0);
      HttpTestClient stuck(served.port());
      stuck.shrink_receive_buffer();
      stuck.send(kQuickReady);
      expect_quick_ready(stuck, where + ", stuck");
      stuck.send("GET /large HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n");
      HttpTestClient other(served.port());
      for (int i = 0; i < 3; ++i) {
        other.send(kQuickReady);
        expect_quick_ready(other, where + ", other");
      }
      EXPECT_TRUE(eventually([&] { return served.server().open_connections() == idle.size() + 1; })) << where;
      other.get("/small");
      auto answer = other.read_answer();
      ASSERT_TRUE(answer) << where;
      EXPECT_EQ(answer->body, R"({"path":"/small"})") << where;
    }
  }
}

// A connection waiting after quick answers goes on as its thread fills with others and empties again
// (reading on its own among few, in the lane among many): every answer whole and in order, quick,
// pipelined and handled, and the time-out still counted from its last answer.
TEST(HttpServer, AConnectionWaitingAfterQuickAnswersGoesOnAsItsThreadFillsAndEmpties) {
  HttpServerLimits limits;
  limits.header_timeout = 3000ms;
  ServedHttp served(answer_with_path, limits, ServedOn::kOwnThread, quick_ready);
  HttpTestClient client(served.port());
  auto turn = [&](const std::string& where) {
    for (int i = 0; i < 3; ++i) {
      client.send(kQuickReady);
      expect_quick_ready(client, where);
    }
    client.send(std::string(kQuickReady) + std::string(kQuickReady));
    expect_quick_ready(client, where + ", pipelined 1");
    expect_quick_ready(client, where + ", pipelined 2");
    client.get("/handled");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << where;
    EXPECT_EQ(answer->body, R"({"path":"/handled"})") << where;
    client.send(kQuickReady);
    expect_quick_ready(client, where + ", after the handled one");
  };
  turn("alone");
  for (int round = 0; round < 3; ++round) {
    const std::string at = ", round " + std::to_string(round);
    {
      // Many others, each answered once, so that some wait in the lane beside it.
      std::vector<std::unique_ptr<HttpTestClient>> others;
      for (int i = 0; i < 12; ++i) {
        others.push_back(std::make_unique<HttpTestClient>(served.port()));
        others.back()->send(kQuickReady);
        expect_quick_ready(*others.back(), "another" + at);
      }
      turn("among many" + at);
      for (auto& other : others) {
        other->send(kQuickReady);
        expect_quick_ready(*other, "another again" + at);
      }
      turn("among many, again" + at);
    }
    EXPECT_TRUE(eventually([&] { return served.server().open_connections() == 1; })) << at;
    turn("alone again" + at);
  }
  const auto answered = std::chrono::steady_clock::now();
  const auto rest = client.read_to_end();
  EXPECT_TRUE(rest.closed);
  EXPECT_EQ(rest.bytes, "");
  EXPECT_GE(std::chrono::steady_clock::now() - answered, limits.header_timeout - 200ms);
}

// Pipelined quick requests of many times what the server reads at once (16 KiB), in one write or
// cut at odd places with a pause between the pieces, reach a connection that waits reading on its own
// (alone on its thread, beside a few), in its thread's lane (beside many) and on the workers: every
// answer comes, in order, turn after turn, with handled requests between, then the header time-out. (A
// request whose head is not all there when it is looked at goes to the handler, which answers it as
// the quick handler would, as the peer server's does.)
Task<void> answer_ready_or_path(HttpRequest request, HttpResponder& respond) {
  if (request.path == "/ready") {
    co_await respond.send_json(200, quick_ready_text());
    co_return;
  }
  co_await answer_with_path(std::move(request), respond);
}

TEST(HttpServer, BurstsOfQuickRequestsLargerThanOneReadAreAnsweredWholeInOrder) {
  // Many small requests, whose answers fill the socket (some sent by the task); few large ones, whose
  // answers go at once (so only a read that takes what is left finds the rest).
  struct Burst {
    const char* what;
    std::string request;
    int count;
  };
  const std::string padded =
      "GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nX-Pad: " + std::string(200, 'p') + "\r\n\r\n";
  // The large first: on a connection whose answers never waited yet, no readiness to write tells the
  // socket readable again.
  const std::vector<Burst> bursts{{"large requests", padded, 120},                     // 30 KiB, 11 KiB of answers
                                  {"small requests", std::string(kQuickReady), 700}};  // 30 KiB, 110 KiB of answers
  struct Cut {
    const char* what;
    std::vector<std::size_t> at;  // where the bytes are cut into separate writes
  };
  const std::vector<Cut> cuts{
      {"in one write", {}},
      {"cut inside a request past one read", {16 * 1024 + 7}},
      {"cut at one read and inside a line", {16 * 1024, 16 * 1024 + 21, 25 * 1024 + 3}},
  };
  const std::vector<std::pair<ServedOn, std::size_t>> servings{{ServedOn::kOwnThread, 0},
                                                               {ServedOn::kOwnThread, 5},
                                                               {ServedOn::kThreeThreads, 2},
                                                               {ServedOn::kOwnThread, 30},
                                                               {ServedOn::kWorkers, 0}};
  HttpServerLimits limits;
  limits.header_timeout = 2000ms;
  for (const auto& [on, neighbours] : servings) {
    const std::string served_at =
        "served on " + std::to_string(static_cast<int>(on)) + " beside " + std::to_string(neighbours);
    ServedHttp served(answer_ready_or_path, limits, on, quick_ready);
    const auto idle = idle_neighbours(served, neighbours);
    HttpTestClient client(served.port());
    client.send(kQuickReady);
    expect_quick_ready(client, served_at + ", first");
    for (int turn = 0; turn < 3; ++turn) {
      for (const Burst& kind : bursts) {
        std::string burst;
        for (int i = 0; i < kind.count; ++i) burst.append(kind.request);
        for (const Cut& cut : cuts) {
          const std::string where = served_at + ", turn " + std::to_string(turn) + ", " + kind.what + ", " + cut.what;
          std::thread sender([&] {
            std::size_t from = 0;
            for (const std::size_t to : cut.at) {
              if (!client.try_send(std::string_view(burst).substr(from, to - from))) return;
              from = to;
              std::this_thread::sleep_for(20ms);
            }
            client.try_send(std::string_view(burst).substr(from));
          });
          int read = 0;
          for (; read < kind.count; ++read) {
            auto answer = client.read_answer();
            if (!answer || answer->body != quick_ready_text()) break;
          }
          sender.join();
          EXPECT_EQ(read, kind.count) << where;
          client.get("/handled");
          auto handled = client.read_answer();
          ASSERT_TRUE(handled) << where;
          EXPECT_EQ(handled->body, R"({"path":"/handled"})") << where;
          client.send(kQuickReady);
          expect_quick_ready(client, where + ", after");
        }
      }
    }
    const auto answered = std::chrono::steady_clock::now();
    const auto rest = client.read_to_end();
    EXPECT_TRUE(rest.closed) << served_at;
    EXPECT_EQ(rest.bytes, "") << served_at;
    EXPECT_GE(std::chrono::steady_clock::now() - answered, limits.header_timeout - 200ms) << served_at;
  }
}

// Pipelined quick requests whose sizes add up to exactly what the server reads at once (16 KiB), twice
// or three times over, sent in one write to a connection that waits reading on its own, and then nothing
// more: the reads that fill their room end between two requests, so nothing left in the buffer asks for
// another read, and no new bytes tell the socket readable again. Every answer comes, turn after turn,
// only because a read that filled its room is followed by another at once.
TEST(HttpServer, PipelinedRequestsEndingExactlyAtAFullReadAreAllAnsweredWithNothingSentAfter) {
  constexpr std::size_t kRead = 16 * 1024;
  // "GET /ready ... X-Pad: " and the head's two line ends around a pad that makes the request `size`.
  auto request_of = [](std::size_t size) {
    const std::string before = "GET /ready HTTP/1.1\r\nHost: x\r\nX-Key: k\r\nX-Pad: ";
    const std::string after = "\r\n\r\n";
    return before + std::string(size - before.size() - after.size(), 'p') + after;
  };
  struct Burst {
    const char* what;
    std::size_t size;   // of each request; divides 16 KiB
    std::size_t reads;  // full reads the burst fills
  };
  const std::vector<Burst> bursts{{"64 requests of 256 bytes a read, two reads", 256, 2},
                                  {"16 requests of 1 KiB a read, three reads", 1024, 3},
                                  {"8 requests of 2 KiB a read, two reads", 2048, 2}};
  const std::vector<std::pair<ServedOn, std::size_t>> servings{
      {ServedOn::kOwnThread, 0}, {ServedOn::kOwnThread, 5}, {ServedOn::kThreeThreads, 2}, {ServedOn::kWorkers, 0}};
  for (const auto& [on, neighbours] : servings) {
    const std::string served_at =
        "served on " + std::to_string(static_cast<int>(on)) + " beside " + std::to_string(neighbours);
    ServedHttp served(answer_ready_or_path, {}, on, quick_ready);
    const auto idle = idle_neighbours(served, neighbours);
    HttpTestClient client(served.port(), 5s);
    client.send(kQuickReady);
    expect_quick_ready(client, served_at + ", first");
    for (int turn = 0; turn < 3; ++turn) {
      for (const Burst& kind : bursts) {
        const std::string where = served_at + ", turn " + std::to_string(turn) + ", " + kind.what;
        const std::string request = request_of(kind.size);
        ASSERT_EQ(kRead % request.size(), 0u) << where;
        const std::size_t count = kind.reads * (kRead / request.size());
        std::string burst;
        for (std::size_t i = 0; i < count; ++i) burst.append(request);
        client.send(burst);
        std::size_t read = 0;
        for (; read < count; ++read) {
          auto answer = client.read_answer();
          if (!answer || answer->body != quick_ready_text()) break;
        }
        ASSERT_EQ(read, count) << where;
        // The connection goes on as before: a handled request, then a quick one.
        client.get("/handled");
        auto handled = client.read_answer();
        ASSERT_TRUE(handled) << where;
        EXPECT_EQ(handled->body, R"({"path":"/handled"})") << where;
        client.send(kQuickReady);
        expect_quick_ready(client, where + ", after");
      }
    }
  }
}

// A client whose socket was made with a receive buffer of 4 KiB (less than one segment of the loopback
// interface) asks 2,000 quick answers of 4 KB back to back, its requests sent from a thread of their
// own as they go out, and reads them slowly or only once half were asked: every answer comes, whole
// and in order, from the lane and from the task, and the connection goes on. (A buffer shrunk the same
// way on a connection already open is another matter: the window it advertised before cannot be taken
// back, and the kernel then lets one window of 8 KiB through about every 200 ms, to any sender, a plain
// blocking one too; a server's write time-out then rightly ends a long answer to it.)
TEST(HttpServer, PipelinedQuickAnswersReachAClientWithASmallReceiveBufferThatReadsSlowly) {
  constexpr std::string_view kMedium = "GET /medium HTTP/1.1\r\nHost: x\r\nX-Key: k\r\n\r\n";
  constexpr int kAsked = 2000;
  struct Reading {
    const char* what;
    int read_after;  // the answers begin to be read once this many requests have gone
    int pause_every; // a short pause after each this many answers read (0: none)
  };
  const std::vector<Reading> readings{
      {"read as they come, slowly", 0, 50},
      {"read only once half were asked", kAsked / 2, 0},
  };
  // Neighbours waiting on every thread: a few, so that the connection waits reading on its own, or
  // many, so that it waits in its thread's lane.
  const std::vector<std::pair<ServedOn, std::size_t>> servings{{ServedOn::kWorkers, 0},      {ServedOn::kOwnThread, 5},
                                                               {ServedOn::kOwnThread, 30},   {ServedOn::kThreeThreads, 5},
                                                               {ServedOn::kThreeThreads, 30}};
  for (const auto& [on, neighbours] : servings) {
    for (const Reading& reading : readings) {
      const std::string where = std::string(reading.what) + ", served on " + std::to_string(static_cast<int>(on)) +
                                " beside " + std::to_string(neighbours);
      ServedHttp served(answer_with_path, {}, on, quick_ready);
      const auto idle = idle_neighbours(served, neighbours);
      HttpTestClient client(served.port(), HttpTestClient::ConnectLater{});
      client.shrink_receive_buffer(4096);
      client.connect();
      std::atomic<int> sent{0};
      std::thread sender([&] {
        for (int i = 0; i < kAsked; ++i) {
          if (!client.try_send(kMedium)) return;
          sent.store(i + 1);
        }
      });
      ASSERT_TRUE(eventually([&] { return sent.load() >= reading.read_after; })) << where;
      int read = 0;
      for (; read < kAsked; ++read) {
        auto answer = client.read_answer();
        if (!answer || answer->body != quick_medium_text()) break;
        if (reading.pause_every != 0 && read % reading.pause_every == 0) std::this_thread::sleep_for(1ms);
      }
      sender.join();
      EXPECT_EQ(read, kAsked) << where;
      EXPECT_EQ(sent.load(), kAsked) << where;
      client.send(kQuickReady);
      expect_quick_ready(client, where + ", after the answers");
      client.get("/after");
      auto after = client.read_answer();
      ASSERT_TRUE(after) << where;
      EXPECT_EQ(after->body, R"({"path":"/after"})") << where;
    }
  }
}

TEST(HttpServer, AHandlerWatchingTheClientKeepsWhatItSendsMeanwhile) {
  ServedHttp served([](HttpRequest request, HttpResponder& respond) -> Task<void> {
    auto gone = respond.gone();
    co_await runtime::sleep_for(30ms);  // the next request arrives while this one is watched
    auto answer = HttpResponse::json(
        200, "{\"path\":\"" + request.path + "\",\"gone\":" + (gone.is_cancelled() ? "true" : "false") + "}");
    co_await respond.send(std::move(answer));
  });
  HttpTestClient client(served.port());
  client.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
  std::this_thread::sleep_for(5ms);
  client.send("GET /b HTTP/1.1\r\nHost: x\r\n\r\n");
  for (const char* path : {"/a", "/b"}) {
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->body, std::string("{\"path\":\"") + path + "\",\"gone\":false}");
  }
}

TEST(HttpServer, ReadsABodyWhole) {
  ServedHttp served([](HttpRequest request, HttpResponder& respond) -> Task<void> {
    std::size_t sum = 0;
    for (unsigned char c : request.body) sum += c;
    auto answer = HttpResponse::json(
        200, request.method + " " + std::to_string(request.body.size()) + " " + std::to_string(sum));
    co_await respond.send(std::move(answer));
  });
  std::string body;
  std::size_t sum = 0;
  for (int i = 0; i < 300'000; ++i) {
    body.push_back(static_cast<char>('a' + i % 26));
    sum += static_cast<unsigned char>(body.back());
  }
  const std::string expected = "POST " + std::to_string(body.size()) + " " + std::to_string(sum);

  struct Shape {
    const char* name;
    std::string head;
    std::string payload;
  };
  std::string chunked;
  for (std::size_t at = 0; at < body.size(); at += 70'000) {
    const std::string piece = body.substr(at, 70'000);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    chunked += size + piece + "\r\n";
  }
  chunked += "0\r\n\r\n";
  const std::vector<Shape> shapes = {
      {"length", "POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n", body},
      {"chunked", "POST /up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", chunked},
      {"expect", "POST /up HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n",
       body},
  };
  for (const Shape& shape : shapes) {
    HttpTestClient client(served.port());
    client.send(shape.head);
    if (std::string(shape.name) == "expect") {
      EXPECT_EQ(client.read_bytes(25), "HTTP/1.1 100 Continue\r\n\r\n") << shape.name;
    }
    // In pieces, as a slow client sends them.
    for (std::size_t at = 0; at < shape.payload.size(); at += 50'000) client.send(shape.payload.substr(at, 50'000));
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << shape.name;
    EXPECT_EQ(answer->body, expected) << shape.name;
  }
}

TEST(HttpServer, StreamsPiecesAsWrittenAndLearnsWhenTheClientGoes) {
  CancellationToken second_piece;
  std::promise<bool> went;
  auto went_future = went.get_future();
  ServedHttp served([&](HttpRequest, HttpResponder& respond) -> Task<void> {
    std::vector<HttpHeader> headers = {{"Cache-Control", "no-cache"}};
    auto started = co_await respond.start_stream(200, "text/event-stream", std::move(headers));
    if (!started) co_return;
    co_await respond.write("data: one\n\n");
    co_await second_piece.cancelled();
    co_await respond.write("data: two\n\n");
    // Nothing more to send: wait for the client to leave.
    const bool slept = co_await runtime::until_cancelled(respond.gone(), runtime::sleep_for(20s));
    went.set_value(!slept);
  });
  HttpTestClient client(served.port());
  client.get("/v1/events");
  const std::string head = client.read_head();
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Type: text/event-stream\r\n"), std::string::npos);
  EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos);
  EXPECT_NE(head.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(head.find("Content-Length"), std::string::npos);
  // The first piece arrives before the second is written.
  EXPECT_EQ(client.read_bytes(11), "data: one\n\n");
  second_piece.cancel();
  EXPECT_EQ(client.read_bytes(11), "data: two\n\n");
  client.close();
  ASSERT_EQ(went_future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(went_future.get());
  EXPECT_TRUE(eventually([&] { return served.server().open_connections() == 0; }));
}

void streams_from_another_task(ServedOn on) {
  // The handler hands its responder to a task on another executor, which writes the pieces and
  // waits for the client to go.
  boost::asio::io_context elsewhere;
  auto busy = boost::asio::make_work_guard(elsewhere);
  std::thread elsewhere_thread([&elsewhere] { elsewhere.run(); });
  std::promise<bool> went;
  auto went_future = went.get_future();
  std::promise<void> handled;
  auto handled_future = handled.get_future();
  ServedHttp served([&](HttpRequest, HttpResponder& respond) -> Task<void> {
    auto writer = [&respond]() -> Task<bool> {
      co_await respond.start_stream(200, "text/event-stream");
      for (int i = 0; i < 3; ++i) co_await respond.write("data: " + std::to_string(i) + "\n\n");
      const bool slept = co_await runtime::until_cancelled(respond.gone(), runtime::sleep_for(20s));
      co_return !slept;
    };
    const bool gone = co_await boost::asio::co_spawn(elsewhere.get_executor(), writer(), boost::asio::use_awaitable);
    went.set_value(gone);
    handled.set_value();
  }, {}, on);
  HttpTestClient client(served.port());
  client.get("/v1/events");
  EXPECT_NE(client.read_head().find("200 OK"), std::string::npos);
  EXPECT_EQ(client.read_bytes(27), "data: 0\n\ndata: 1\n\ndata: 2\n\n");
  client.close();
  ASSERT_EQ(went_future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(went_future.get());
  // The writer's executor is done with before the server's runtime goes.
  ASSERT_EQ(handled_future.wait_for(10s), std::future_status::ready);
  busy.reset();
  elsewhere_thread.join();
}

TEST(HttpServer, StreamsFromAnotherTask) { streams_from_another_task(ServedOn::kWorkers); }

TEST(HttpServer, StreamsFromAnotherTaskToAServerOnAThreadOfItsOwn) {
  streams_from_another_task(ServedOn::kOwnThread);
}

TEST(HttpServer, OnAThreadOfItsOwnServesEveryConnectionThereAndTakesAnswersFromWorkers) {
  std::mutex lock;
  std::set<std::thread::id> handler_threads;
  std::atomic<int> on_workers{0};
  runtime::Runtime* runtime = nullptr;
  ServedHttp served(
      [&](HttpRequest request, HttpResponder& respond) -> Task<void> {
        {
          std::lock_guard held(lock);
          handler_threads.insert(std::this_thread::get_id());
        }
        if (runtime->on_worker_thread()) ++on_workers;
        auto answer = HttpResponse::json(200, "{\"path\":\"" + request.path + "\"}");
        if (request.path != "/worker") {
          co_await respond.send(std::move(answer));
          co_return;
        }
        // Answered from a task on a worker strand, as a route that does real work is.
        auto send = [&respond, answer = std::move(answer)]() mutable -> Task<Status> {
          co_return co_await respond.send(std::move(answer));
        };
        auto strand = runtime::Executor(boost::asio::make_strand(runtime->executor()));
        auto sending = send();
        const Status sent = co_await boost::asio::co_spawn(strand, std::move(sending), boost::asio::use_awaitable);
        EXPECT_TRUE(sent.ok()) << sent.error();
      },
      {}, ServedOn::kOwnThread);
  runtime = &served.runtime();
  std::vector<std::unique_ptr<HttpTestClient>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<HttpTestClient>(served.port()));
  for (int round = 0; round < 3; ++round) {
    for (auto& client : clients) client->get(round == 1 ? "/worker" : "/here");
    for (auto& client : clients) {
      auto answer = client->read_answer();
      ASSERT_TRUE(answer) << round;
      EXPECT_EQ(answer->status, 200u);
      EXPECT_EQ(answer->body, round == 1 ? R"({"path":"/worker"})" : R"({"path":"/here"})");
      EXPECT_TRUE(answer->keep_alive);
    }
  }
  EXPECT_EQ(served.server().open_connections(), 4u);
  std::lock_guard held(lock);
  EXPECT_EQ(handler_threads.size(), 1u);
  EXPECT_EQ(on_workers.load(), 0);
}

TEST(HttpServer, OnSeveralThreadsOfItsOwnKeepsEachConnectionOnOneAndGivesANewOneTheLeastBusy) {
  // The thread each request was answered on, by client (the request's path).
  std::mutex lock;
  std::map<std::string, std::set<std::thread::id>> threads_of;
  std::atomic<int> on_workers{0};
  runtime::Runtime* runtime = nullptr;
  ServedHttp served(
      [&](HttpRequest request, HttpResponder& respond) -> Task<void> {
        {
          std::lock_guard held(lock);
          threads_of[request.path].insert(std::this_thread::get_id());
        }
        if (runtime->on_worker_thread()) ++on_workers;
        co_await answer_with_path(std::move(request), respond);
      },
      {}, ServedOn::kThreeThreads);
  runtime = &served.runtime();
  const auto ask = [](HttpTestClient& client, const std::string& path) {
    client.get(path);
    auto answer = client.read_answer();
    return answer && answer->status == 200u && answer->body == "{\"path\":\"" + path + "\"}" && answer->keep_alive;
  };
  // Six connections, opened one after another while all stay open, each asked three times in turn.
  std::vector<std::unique_ptr<HttpTestClient>> clients;
  for (int i = 0; i < 6; ++i) {
    clients.push_back(std::make_unique<HttpTestClient>(served.port()));
    ASSERT_TRUE(ask(*clients.back(), "/c/" + std::to_string(i))) << i;
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(ask(*clients[i], "/c/" + std::to_string(i))) << round << " " << i;
  }
  std::map<std::thread::id, int> clients_on;
  std::map<int, std::thread::id> thread_of_client;
  {
    std::lock_guard held(lock);
    for (int i = 0; i < 6; ++i) {
      const auto& seen = threads_of["/c/" + std::to_string(i)];
      ASSERT_EQ(seen.size(), 1u) << "client " << i << " was answered on one thread";
      thread_of_client[i] = *seen.begin();
      ++clients_on[*seen.begin()];
    }
  }
  // Each new connection went to a thread with the fewest: two each.
  ASSERT_EQ(clients_on.size(), 3u);
  for (const auto& [thread, count] : clients_on) EXPECT_EQ(count, 2);
  EXPECT_EQ(on_workers.load(), 0);

  // A thread that loses a connection is the one the next connection goes to.
  clients[4]->close();
  ASSERT_TRUE(eventually([&] { return served.server().open_connections() == 5; }));
  HttpTestClient newcomer(served.port());
  ASSERT_TRUE(ask(newcomer, "/newcomer"));
  std::lock_guard held(lock);
  ASSERT_EQ(threads_of["/newcomer"].size(), 1u);
  EXPECT_EQ(*threads_of["/newcomer"].begin(), thread_of_client[4]);
}

TEST(HttpServer, AnswersTwoHundredConnectionsAtOnce) {
  constexpr int kClients = 200;
  std::atomic<int> waiting{0};
  CancellationToken all_in;
  ServedHttp served([&](HttpRequest request, HttpResponder& respond) -> Task<void> {
    // Every request waits until all of them are in, so all connections are served at once.
    if (++waiting == kClients) all_in.cancel();
    co_await all_in.cancelled();
    co_await answer_with_path(std::move(request), respond);
  });
  std::vector<std::unique_ptr<HttpTestClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<HttpTestClient>(served.port()));
    clients.back()->get("/c/" + std::to_string(i));
  }
  for (int i = 0; i < kClients; ++i) {
    auto answer = clients[i]->read_answer();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->body, "{\"path\":\"/c/" + std::to_string(i) + "\"}");
  }
  EXPECT_EQ(served.server().open_connections(), static_cast<std::size_t>(kClients));
}

TEST(HttpServer, RefusesWhatItCannotReadAndCloses) {
  HttpServerLimits limits;
  limits.max_header_bytes = 4096;
  limits.max_body_bytes = 1024 * 1024;
  std::atomic<int> handled{0};
  ServedHttp served(
      [&handled](HttpRequest request, HttpResponder& respond) -> Task<void> {
        ++handled;
        co_await answer_with_path(std::move(request), respond);
      },
      limits);
  struct Case {
    const char* name;
    std::string bytes;
    unsigned status;
    std::string body;
  };
  const std::string malformed = R"({"ok":false,"error":"Malformed HTTP request."})";
  const std::vector<Case> cases = {
      {"garbage", "HELLO THERE\r\n\r\n", 400, malformed},
      {"bad version", "GET / HTTP/9\r\nHost: x\r\n\r\n", 400, malformed},
      {"no host", "GET / HTTP/1.1\r\n\r\n", 400, malformed},
      {"two hosts", "GET / HTTP/1.1\r\nHost: x\r\nHost: x\r\n\r\n", 400, malformed},
      {"a coding before chunked", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501,
       R"({"ok":false,"error":"Transfer coding not implemented; only chunked is."})"},
      {"major version two", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", 505,
       R"({"ok":false,"error":"HTTP version not supported; this server speaks HTTP/1.1."})"},
      {"bad length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n", 400, malformed},
      {"bad chunk", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, malformed},
      {"huge head", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(8000, 'b') + "\r\n\r\n", 431,
       R"({"ok":false,"error":"Request headers are too large."})"},
      // Only the head and a little of the body are sent: the answer comes without the rest.
      {"huge body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n" + std::string(1000, 'x'), 413,
       R"({"ok":false,"error":"Request body is too large."})"},
      {"huge chunked body",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\n" + std::string(2000, 'x'), 413,
       R"({"ok":false,"error":"Request body is too large."})"},
  };
  for (const Case& c : cases) {
    HttpTestClient client(served.port());
    client.send(c.bytes);
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, c.status) << c.name;
    EXPECT_EQ(answer->body, c.body) << c.name;
    EXPECT_EQ(answer->connection, "close") << c.name;
    EXPECT_TRUE(client.read_to_end().closed) << c.name;
  }
  EXPECT_EQ(handled.load(), 0);
}

TEST(HttpServer, ClosesSlowClientsWithoutAnAnswer) {
  HttpServerLimits limits;
  limits.header_timeout = 150ms;
  limits.body_timeout = 150ms;
  ServedHttp served(answer_with_path, limits);
  const std::vector<std::string> slow = {
      "",                                                              // connects and says nothing
      "GET / HTTP/1.1\r\nHost: x\r\n",                                 // a head that never ends
      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc",  // a body that never ends
  };
  for (const std::string& bytes : slow) {
    HttpTestClient client(served.port());
    if (!bytes.empty()) client.send(bytes);
    const auto rest = client.read_to_end();
    EXPECT_TRUE(rest.closed) << bytes;
    EXPECT_EQ(rest.bytes, "") << bytes;
  }
  // A kept-alive connection that goes quiet after its answer is closed too.
  HttpTestClient client(served.port());
  client.get("/once");
  ASSERT_TRUE(client.read_answer());
  EXPECT_TRUE(client.read_to_end().closed);
}

TEST(HttpServer, AKeptAliveConnectionWaitsTheWholeHeaderTimeAfterEachAnswer) {
  HttpServerLimits limits;
  limits.header_timeout = 800ms;
  ServedHttp served(answer_with_path, limits, ServedOn::kOwnThread);
  HttpTestClient client(served.port());
  // Each request comes well within the time from the previous answer, the last one past the time
  // counted from the first.
  for (const char* path : {"/first", "/second", "/third"}) {
    client.get(path);
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->body, std::string(R"({"path":")") + path + "\"}");
    std::this_thread::sleep_for(500ms);
  }
  client.get("/fourth");
  ASSERT_TRUE(client.read_answer());
  // Quiet after that: closed once its time has passed.
  const auto rest = client.read_to_end();
  EXPECT_TRUE(rest.closed);
  EXPECT_EQ(rest.bytes, "");
}

TEST(HttpServer, ClosesAClientThatNeverReadsAndServesOthers) {
  HttpServerLimits limits;
  limits.write_timeout = 200ms;
  std::promise<std::string> big_outcome;
  auto big_future = big_outcome.get_future();
  ServedHttp served(
      [&big_outcome](HttpRequest request, HttpResponder& respond) -> Task<void> {
        if (request.path != "/big") {
          co_await answer_with_path(std::move(request), respond);
          co_return;
        }
        auto answer = HttpResponse::json(200, std::string(64 * 1024 * 1024, 'z'));
        auto sent = co_await respond.send(std::move(answer));
        big_outcome.set_value(sent ? "sent" : sent.error());
      },
      limits);
  HttpTestClient stuck(served.port());
  stuck.shrink_receive_buffer();
  stuck.get("/big");
  ASSERT_EQ(big_future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(big_future.get(), "The client did not take the answer in time.");
  EXPECT_TRUE(eventually([&] { return served.server().open_connections() == 0; }));
  HttpTestClient other(served.port());
  other.get("/small");
  auto answer = other.read_answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"path":"/small"})");
}

TEST(HttpServer, ANewConnectionBeyondTheLimitTakesThePlaceOfTheLongestIdleOne) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  ServedHttp served(answer_with_path, limits);
  // Two connections that send nothing: both wait for a request, the first longest (the server
  // takes connections in the order they came).
  auto first = std::make_unique<HttpTestClient>(served.port());
  HttpTestClient second(served.port());
  HttpTestClient extra(served.port(), 5s);
  extra.get("/extra");
  auto answer = extra.read_answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"path":"/extra"})");
  const auto rest = first->read_to_end();
  EXPECT_TRUE(rest.closed);
  EXPECT_EQ(rest.bytes, "");
  second.get("/again");
  answer = second.read_answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"path":"/again"})");
  ASSERT_TRUE(eventually([&] { return served.server().open_connections() == 2; }));
}

TEST(HttpServer, ClosesConnectionsBeyondTheLimitAtOnceWhileEveryOneIsBeingAnswered) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  CancellationToken release;
  std::atomic<int> held{0};
  ServedHttp served(
      [&](HttpRequest request, HttpResponder& respond) -> Task<void> {
        if (request.path == "/hold") {
          ++held;
          (void)co_await runtime::until_cancelled(release, runtime::sleep_for(20s));
        }
        co_await answer_with_path(std::move(request), respond);
      },
      limits);
  auto first = std::make_unique<HttpTestClient>(served.port());
  HttpTestClient second(served.port());
  for (HttpTestClient* client : {first.get(), &second}) client->get("/hold");
  ASSERT_TRUE(eventually([&] { return held.load() == 2; }));
  HttpTestClient extra(served.port(), 5s);
  extra.try_send("GET /extra HTTP/1.1\r\nHost: x\r\n\r\n");
  const auto rest = extra.read_to_end();
  EXPECT_TRUE(rest.closed);
  EXPECT_EQ(rest.bytes, "");
  // The requests being answered were left alone.
  release.cancel();
  for (HttpTestClient* client : {first.get(), &second}) {
    auto answer = client->read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, R"({"path":"/hold"})");
  }
  // Once one leaves, a new one is served.
  first->close();
  ASSERT_TRUE(eventually([&] { return served.server().open_connections() == 1; }));
  HttpTestClient later(served.port());
  later.get("/later");
  auto answer = later.read_answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"path":"/later"})");
}

TEST(HttpServer, AnswersForAHandlerThatDoesNot) {
  ServedHttp served([](HttpRequest request, HttpResponder& respond) -> Task<void> {
    if (request.path == "/throws") throw std::runtime_error("broken handler");
    if (request.path == "/twice") {
      auto first = HttpResponse::json(201, R"({"first":true})");
      co_await respond.send(std::move(first));
      auto again = HttpResponse::json(200, R"({"second":true})");
      auto sent = co_await respond.send(std::move(again));
      EXPECT_FALSE(sent);
    }
    if (request.path == "/headers") {
      HttpResponse answer = HttpResponse::json(200, "{}");
      answer.headers = {{"X-Fine", "yes"},
                        {"X-Split", "a\r\nInjected: 1"},
                        {"Bad Name", "x"},
                        {"Content-Length", "99"}};
      co_await respond.send(std::move(answer));
    }
    co_return;  // "/silent": no answer
  });
  HttpTestClient client(served.port());
  for (const char* path : {"/silent", "/throws"}) {
    client.get(path);
    auto answer = client.read_answer();
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 500u) << path;
    EXPECT_EQ(answer->body, R"({"ok":false,"error":"The request was not answered."})") << path;
    EXPECT_TRUE(answer->keep_alive) << path;
  }
  client.get("/twice");
  auto twice = client.read_answer();
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 201u);
  EXPECT_EQ(twice->body, R"({"first":true})");

  client.get("/headers");
  const std::string raw = client.read_head();
  EXPECT_NE(raw.find("X-Fine: yes\r\n"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("Injected"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("Bad Name"), std::string::npos) << raw;
  EXPECT_NE(raw.find("Content-Length: 2\r\n"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("Content-Length: 99"), std::string::npos) << raw;
}

void stop_ends_serving(ServedOn on) {
  std::promise<bool> went;
  auto went_future = went.get_future();
  ServedHttp served([&went](HttpRequest, HttpResponder& respond) -> Task<void> {
    co_await respond.start_stream(200, "text/event-stream");
    auto gone = respond.gone();
    bool learned = false;
    try {
      learned = !co_await runtime::until_cancelled(gone, runtime::sleep_for(20s));
    } catch (const boost::system::system_error&) {
      learned = gone.is_cancelled();  // the stop reached the task's wait first
    }
    went.set_value(learned);
  }, {}, on);
  const auto port = served.port();
  HttpTestClient streaming(port);
  streaming.get("/v1/events");
  EXPECT_FALSE(streaming.read_bytes(10).empty());
  HttpTestClient idle(port);
  ASSERT_TRUE(eventually([&] { return served.server().open_connections() == 2; }));

  ASSERT_TRUE(served.stop());
  ASSERT_EQ(went_future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(went_future.get());
  EXPECT_TRUE(streaming.read_to_end().closed);
  EXPECT_TRUE(idle.read_to_end().closed);
  EXPECT_THROW(HttpTestClient{port}, boost::system::system_error);
}

TEST(HttpServer, StopEndsServingClosesTheListenerAndCancelsConnections) { stop_ends_serving(ServedOn::kWorkers); }

// The streaming connection and the idle one live on two threads.
TEST(HttpServer, StopEndsServingOnSeveralThreadsOfItsOwn) { stop_ends_serving(ServedOn::kThreeThreads); }

// Runs out of file descriptors for a while: the process's limit is lowered to what is open and the
// free numbers below it are taken, and standard error goes to a file (all set up before), so that
// the server's accept fails for lack of a descriptor.
class NoFreeDescriptors {
 public:
  explicit NoFreeDescriptors(int log_fd) {
    saved_stderr_ = ::dup(2);
    ::dup2(log_fd, 2);
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (;;) {
      const int filler = ::dup(0);
      if (filler < 0) break;
      fillers_.push_back(filler);
    }
  }
  ~NoFreeDescriptors() { restore(); }
  void restore() {
    if (saved_stderr_ < 0) return;
    for (int fd : fillers_) ::close(fd);
    fillers_.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved_);
    ::dup2(saved_stderr_, 2);
    ::close(saved_stderr_);
    saved_stderr_ = -1;
  }

 private:
  int saved_stderr_ = -1;
  rlimit saved_{};
  std::vector<int> fillers_;
};

std::string file_text_at(int fd) {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

TEST(HttpServer, GoesOnAcceptingAfterAnAcceptError) {
  HttpServerLimits limits;
  limits.diag_tag = "[test-peer] ";
  ServedHttp served(answer_with_path, limits);
  char log_path[] = "/tmp/quorvex-http-accept-XXXXXX";
  const int log_fd = ::mkstemp(log_path);
  ASSERT_GE(log_fd, 0);
  ::unlink(log_path);
  HttpTestClient client(served.port(), HttpTestClient::ConnectLater{});
  {
    NoFreeDescriptors exhausted(log_fd);
    client.connect();  // queued on the listener, which cannot take it now
    client.get("/after");
    const bool logged = eventually([&] { return file_text_at(log_fd).find("[test-peer] accept error: ") != std::string::npos; });
    exhausted.restore();
    ASSERT_TRUE(logged) << file_text_at(log_fd);
  }
  ::close(log_fd);
  auto answer = client.read_answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"path":"/after"})");
}

TEST(HttpServer, BindsTheFirstFreePortOfARange) {
  runtime::Runtime runtime(runtime::RuntimeOptions{2, 2});
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor busy(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const auto taken = busy.local_endpoint().port();

  auto only_busy = HttpServer::bind_first_free(runtime, "127.0.0.1", taken, taken);
  ASSERT_FALSE(only_busy);
  EXPECT_NE(only_busy.error().find("127.0.0.1:" + std::to_string(taken)), std::string::npos) << only_busy.error();

  const auto last = static_cast<std::uint16_t>(std::min<int>(taken + 40, 65535));
  auto skipped = HttpServer::bind_first_free(runtime, "127.0.0.1", taken, last);
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_GT((*skipped)->port(), taken);
  EXPECT_LE((*skipped)->port(), last);

  auto picked = HttpServer::bind_first_free(runtime, "127.0.0.1", 0, 0);
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_NE((*picked)->port(), 0);

  EXPECT_FALSE(HttpServer::bind_first_free(runtime, "not-an-address", 0, 0));
}

}  // namespace
}  // namespace quorvex::net
