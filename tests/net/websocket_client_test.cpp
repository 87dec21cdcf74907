// The WebSocket client against a real WebSocket server on 127.0.0.1 (Boost.Beast, in the test).

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <gtest/gtest.h>

#include "net/websocket_client.h"
#include "net/ws_url.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "runtime/run_task.h"
#include "testing/local_http_server.h"

namespace quorvex::net {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Session = websocket::stream<tcp::socket>;
using runtime::Task;
using runtime::testing::run_task;

// A WebSocket server on 127.0.0.1: each connection is accepted and handed to the script on a thread
// of its own.
class LocalWebSocketServer {
 public:
  using Script = std::function<void(Session&)>;

  explicit LocalWebSocketServer(Script script) : script_(std::move(script)), acceptor_(io_) {
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(at.protocol());
    acceptor_.bind(at);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    accepting_ = std::thread([this] { accept_loop(); });
  }
  ~LocalWebSocketServer() {
    stopping_ = true;
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    {
      std::lock_guard lock(mutex_);
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    accepting_.join();
    for (auto& thread : sessions_) thread.join();
  }

  std::string url(const std::string& path = "/socket") const {
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void accept_loop() {
    for (;;) {
      boost::system::error_code error;
      tcp::socket socket(io_);
      acceptor_.accept(socket, error);
      if (error || stopping_) return;
      std::lock_guard lock(mutex_);
      open_fds_.push_back(socket.native_handle());
      sessions_.emplace_back([this, socket = std::move(socket)]() mutable {
        try {
          Session session(std::move(socket));
          session.accept();
          script_(session);
        } catch (const std::exception&) {
          // The client went away; the script ends with it.
        }
      });
    }
  }

  Script script_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<int> open_fds_;
  std::vector<std::thread> sessions_;
  std::thread accepting_;
};

std::string read_one(Session& session) {
  boost::beast::flat_buffer buffer;
  session.read(buffer);
  return boost::beast::buffers_to_string(buffer.data());
}

void echo_until_closed(Session& session) {
  for (;;) {
    auto text = read_one(session);
    session.text(true);
    session.write(asio::buffer(text));
  }
}

void read_until_closed(Session& session) {
  for (;;) (void)read_one(session);
}

class WebSocketClientTest : public ::testing::Test {
 protected:
  runtime::Runtime runtime_;
};

TEST(WsUrlTest, ReadsTheAddressParts) {
  struct Case {
    std::string url;
    bool ok;
    std::string host;
    unsigned port;
    std::string target;
  };
  const std::vector<Case> cases{
      {"ws://127.0.0.1:9222/devtools/browser/abc", true, "127.0.0.1", 9222, "/devtools/browser/abc"},
      {"ws://localhost/x?y=1", true, "localhost", 80, "/x?y=1"},
      {"ws://127.0.0.1:8080", true, "127.0.0.1", 8080, "/"},
      {"ws://127.0.0.1:8080?q", true, "127.0.0.1", 8080, "/?q"},
      {"ws://[::1]:9000/p", true, "::1", 9000, "/p"},
      {"wss://127.0.0.1/x", false, "", 0, ""},
      {"http://127.0.0.1/x", false, "", 0, ""},
      {"ws://", false, "", 0, ""},
      {"ws://127.0.0.1:0/x", false, "", 0, ""},
      {"ws://127.0.0.1:65536/x", false, "", 0, ""},
      {"ws://127.0.0.1:12ab/x", false, "", 0, ""},
      {"ws://user@127.0.0.1/x", false, "", 0, ""},
      {"ws://:80/x", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_ws_url(c.url);
    ASSERT_EQ(parsed.ok(), c.ok) << c.url;
    if (!c.ok) {
      EXPECT_EQ(parsed.error(), "Not a ws:// address: " + c.url);
      continue;
    }
    EXPECT_EQ(parsed->host, c.host) << c.url;
    EXPECT_EQ(parsed->port, c.port) << c.url;
    EXPECT_EQ(parsed->target, c.target) << c.url;
  }
}

TEST_F(WebSocketClientTest, SendsAndReadsTextMessages) {
  LocalWebSocketServer server(echo_until_closed);
  const auto replies = run_task<std::vector<std::string>>(runtime_, [&]() -> Task<std::vector<std::string>> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    EXPECT_TRUE(client.ok()) << (client ? "" : client.error());
    if (!client) co_return std::vector<std::string>{};
    std::vector<std::string> read;
    for (const std::string& text : std::vector<std::string>{"one", "two", std::string(3 * 1024 * 1024, 'x')}) {
      auto sent = co_await (*client)->send_text(text);
      EXPECT_TRUE(sent.ok());
      auto reply = co_await (*client)->read_text(10s);
      EXPECT_EQ(reply.kind, WsRead::Kind::kText);
      read.push_back(reply.text);
    }
    co_await (*client)->close();
    EXPECT_TRUE((*client)->ended());
    co_return read;
  });
  ASSERT_EQ(replies.size(), 3U);
  EXPECT_EQ(replies[0], "one");
  EXPECT_EQ(replies[1], "two");
  EXPECT_EQ(replies[2].size(), 3U * 1024U * 1024U);
}

TEST_F(WebSocketClientTest, AShortWaitWithNothingIsNoErrorAndLosesNothing) {
  // The server sends its messages slowly; the client reads with waits far shorter than the gaps.
  constexpr int kCount = 60;
  LocalWebSocketServer server([](Session& session) {
    (void)read_one(session);  // "start"
    session.text(true);
    for (int i = 0; i < kCount; ++i) {
      session.write(asio::buffer(std::to_string(i)));
      if (i % 10 == 0) std::this_thread::sleep_for(5ms);
    }
    read_until_closed(session);
  });
  const auto outcome = run_task<std::pair<std::vector<std::string>, int>>(
      runtime_, [&]() -> Task<std::pair<std::vector<std::string>, int>> {
        auto client = co_await WebSocketClient::connect(server.url(), 5s);
        if (!client) co_return std::pair<std::vector<std::string>, int>{};
        auto empty = co_await (*client)->read_text(10ms);
        int nothing = empty.kind == WsRead::Kind::kNothing ? 1 : 0;
        co_await (*client)->send_text("start");
        std::vector<std::string> got;
        while (got.size() < static_cast<std::size_t>(kCount)) {
          auto read = co_await (*client)->read_text(1ms);
          if (read.kind == WsRead::Kind::kText) got.push_back(read.text);
          else if (read.kind == WsRead::Kind::kNothing) ++nothing;
          else break;
        }
        co_await (*client)->close();
        co_return std::pair{got, nothing};
      }, 20s);
  ASSERT_EQ(outcome.first.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(outcome.first[i], std::to_string(i));
  EXPECT_GE(outcome.second, 1);  // the first read, before "start", found nothing
}

TEST_F(WebSocketClientTest, TheServersCloseEndsReadsAfterWhatArrivedBefore) {
  LocalWebSocketServer server([](Session& session) {
    session.text(true);
    session.write(asio::buffer(std::string("last words")));
    session.close(websocket::close_code::normal);
    read_until_closed(session);
  });
  const auto kinds = run_task<std::vector<WsRead>>(runtime_, [&]() -> Task<std::vector<WsRead>> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return std::vector<WsRead>{};
    std::vector<WsRead> reads;
    reads.push_back(co_await (*client)->read_text(10s));
    reads.push_back(co_await (*client)->read_text(10s));
    reads.push_back(co_await (*client)->read_text(0ms));
    auto sent = co_await (*client)->send_text("too late");
    EXPECT_FALSE(sent.ok());
    co_return reads;
  });
  ASSERT_EQ(kinds.size(), 3U);
  EXPECT_EQ(kinds[0].kind, WsRead::Kind::kText);
  EXPECT_EQ(kinds[0].text, "last words");
  EXPECT_EQ(kinds[1].kind, WsRead::Kind::kClosed);
  EXPECT_EQ(kinds[2].kind, WsRead::Kind::kClosed);
}

TEST_F(WebSocketClientTest, ADroppedConnectionEndsAWaitingRead) {
  LocalWebSocketServer server([](Session& session) {
    (void)read_one(session);
    boost::system::error_code ignored;
    session.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    session.next_layer().close(ignored);
  });
  const auto read = run_task<WsRead>(runtime_, [&]() -> Task<WsRead> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return WsRead{WsRead::Kind::kText, client.error()};
    co_await (*client)->send_text("bye");
    co_return co_await (*client)->read_text(30s);
  });
  EXPECT_TRUE(read.kind == WsRead::Kind::kClosed || read.kind == WsRead::Kind::kFailed) << read.text;
}

TEST_F(WebSocketClientTest, AFrameThatBreaksTheProtocolFailsTheConnectionWithItsCause) {
  LocalWebSocketServer server([](Session& session) {
    (void)read_one(session);
    const unsigned char reserved_opcode[] = {0x8F, 0x00};
    asio::write(session.next_layer(), asio::buffer(reserved_opcode));
    read_until_closed(session);
  });
  const auto read = run_task<WsRead>(runtime_, [&]() -> Task<WsRead> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return WsRead{WsRead::Kind::kText, client.error()};
    co_await (*client)->send_text("go");
    auto got = co_await (*client)->read_text(30s);
    co_await (*client)->close();
    co_return got;
  });
  EXPECT_EQ(read.kind, WsRead::Kind::kFailed);
  EXPECT_FALSE(read.text.empty());
}

TEST_F(WebSocketClientTest, ACancelledTokenEndsAWaitAndKeepsLaterMessages) {
  LocalWebSocketServer server([](Session& session) {
    (void)read_one(session);  // sent once the wait was cancelled
    session.text(true);
    session.write(asio::buffer(std::string("after")));
    read_until_closed(session);
  });
  const auto reads = run_task<std::vector<WsRead>>(runtime_, [&]() -> Task<std::vector<WsRead>> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return std::vector<WsRead>{};
    runtime::CancellationToken cancel;
    auto canceller = [cancel]() -> Task<void> {
      co_await runtime::sleep_for(20ms);
      cancel.cancel();
    };
    runtime_.spawn(canceller);
    std::vector<WsRead> got;
    got.push_back(co_await (*client)->read_text(60s, cancel));
    got.push_back(co_await (*client)->read_text(0ms, cancel));  // cancelled already
    co_await (*client)->send_text("go on");
    got.push_back(co_await (*client)->read_text(10s));
    co_await (*client)->close();
    co_return got;
  }, 20s);
  ASSERT_EQ(reads.size(), 3U);
  EXPECT_EQ(reads[0].kind, WsRead::Kind::kCancelled);
  EXPECT_EQ(reads[1].kind, WsRead::Kind::kCancelled);
  EXPECT_EQ(reads[2].kind, WsRead::Kind::kText);
  EXPECT_EQ(reads[2].text, "after");
}

TEST_F(WebSocketClientTest, ConnectFailuresSayWhatFailed) {
  testing::LocalHttpServer http;  // answers 404 to the upgrade
  const auto unused = testing::unused_local_port();
  struct Case {
    std::string url;
    std::string prefix;
  };
  const std::vector<Case> cases{
      {"ws://127.0.0.1:" + std::to_string(unused) + "/x", "Could not connect to ws://127.0.0.1:"},
      {"ws://127.0.0.1:" + std::to_string(http.port()) + "/x", "WebSocket handshake with ws://127.0.0.1:"},
      {"wss://127.0.0.1/x", "Not a ws:// address: wss://127.0.0.1/x"},
  };
  for (const auto& c : cases) {
    const auto error = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      auto client = co_await WebSocketClient::connect(c.url, 5s);
      co_return client ? std::string("connected") : client.error();
    });
    EXPECT_EQ(error.rfind(c.prefix, 0), 0U) << c.url << ": " << error;
  }
}

TEST_F(WebSocketClientTest, ACancelledConnectStops) {
  LocalWebSocketServer server(read_until_closed);
  const auto error = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
    runtime::CancellationToken cancel;
    cancel.cancel();
    auto client = co_await WebSocketClient::connect(server.url(), 5s, cancel);
    co_return client ? std::string("connected") : client.error();
  });
  EXPECT_EQ(error, "The connection attempt was stopped.");
}

TEST_F(WebSocketClientTest, DroppingTheClientWithoutClosingEndsTheConnection) {
  std::atomic<bool> server_saw_end{false};
  LocalWebSocketServer server([&](Session& session) {
    try {
      read_until_closed(session);
    } catch (...) {
      server_saw_end = true;
      throw;
    }
  });
  run_task<void>(runtime_, [&]() -> Task<void> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    EXPECT_TRUE(client.ok());
    if (client) co_await (*client)->send_text("hello");
  });
  for (int i = 0; i < 1000 && !server_saw_end; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(server_saw_end);
}

}  // namespace
}  // namespace quorvex::net
