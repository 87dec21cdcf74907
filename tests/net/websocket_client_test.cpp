// The WebSocket client against a real WebSocket server on 127.0.0.1 (Boost.Beast, in the test),
// plain and over TLS with a certificate authority made for the test.

#include <sys/socket.h>

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <gtest/gtest.h>

#include "net/websocket_client.h"
#include "net/ws_url.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "runtime/run_task.h"
#include "testing/env_guard.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"
#include "testing/test_certificates.h"

namespace quorvex::net {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Session = websocket::stream<tcp::socket>;
using TlsSession = websocket::stream<ssl::stream<tcp::socket>>;
using runtime::Task;
using runtime::testing::run_task;

// A WebSocket server on 127.0.0.1, over TLS with the given certificate when the session type is
// TlsSession: each connection is accepted and handed to the script on a thread of its own.
template <class S>
class LocalServer {
 public:
  using Script = std::function<void(S&)>;

  explicit LocalServer(Script script) : LocalServer(nullptr, std::move(script)) {}
  LocalServer(const testing::TestCertificates& certificates, Script script)
      : LocalServer(server_context(certificates), std::move(script)) {}
  ~LocalServer() {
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
    return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  unsigned short port() const { return port_; }

 private:
  LocalServer(std::unique_ptr<ssl::context> tls, Script script)
      : script_(std::move(script)), tls_(std::move(tls)), acceptor_(io_) {
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(at.protocol());
    acceptor_.bind(at);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    accepting_ = std::thread([this] { accept_loop(); });
  }

  static std::unique_ptr<ssl::context> server_context(const testing::TestCertificates& certificates) {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    context->use_certificate_chain_file(certificates.cert_file.string());
    context->use_private_key_file(certificates.key_file.string(), ssl::context::pem);
    return context;
  }

  void serve(tcp::socket socket) {
    if constexpr (std::is_same_v<S, TlsSession>) {
      S session(std::move(socket), *tls_);
      session.next_layer().handshake(ssl::stream_base::server);
      session.accept();
      script_(session);
    } else {
      S session(std::move(socket));
      session.accept();
      script_(session);
    }
  }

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
          serve(std::move(socket));
        } catch (const std::exception&) {
          // The client went away (or refused the certificate); the script ends with it.
        }
      });
    }
  }

  Script script_;
  std::unique_ptr<ssl::context> tls_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<int> open_fds_;
  std::vector<std::thread> sessions_;
  std::thread accepting_;
};

using LocalWebSocketServer = LocalServer<Session>;
using LocalTlsWebSocketServer = LocalServer<TlsSession>;

template <class S>
std::string read_one(S& session) {
  boost::beast::flat_buffer buffer;
  session.read(buffer);
  return boost::beast::buffers_to_string(buffer.data());
}

template <class S>
void echo_until_closed(S& session) {
  for (;;) {
    auto text = read_one(session);
    session.text(true);
    session.write(asio::buffer(text));
  }
}

template <class S>
void read_until_closed(S& session) {
  for (;;) (void)read_one(session);
}

// Ends the connection without a closing handshake (and, over TLS, without TLS's own closing).
template <class S>
void drop_connection(S& session) {
  boost::system::error_code ignored;
  auto& socket = boost::beast::get_lowest_layer(session);
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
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
    bool tls = false;
  };
  const std::vector<Case> cases{
      {"ws://127.0.0.1:9222/devtools/browser/abc", true, "127.0.0.1", 9222, "/devtools/browser/abc"},
      {"ws://localhost/x?y=1", true, "localhost", 80, "/x?y=1"},
      {"ws://127.0.0.1:8080", true, "127.0.0.1", 8080, "/"},
      {"ws://127.0.0.1:8080?q", true, "127.0.0.1", 8080, "/?q"},
      {"ws://[::1]:9000/p", true, "::1", 9000, "/p"},
      {"wss://broker.example.com/v1/tunnel/cli", true, "broker.example.com", 443, "/v1/tunnel/cli", true},
      {"wss://127.0.0.1:8443", true, "127.0.0.1", 8443, "/", true},
      {"wss://[::1]?a=b", true, "::1", 443, "/?a=b", true},
      {"http://127.0.0.1/x", false, "", 0, ""},
      {"https://127.0.0.1/x", false, "", 0, ""},
      {"WSS://127.0.0.1/x", false, "", 0, ""},
      {"ws://", false, "", 0, ""},
      {"wss://", false, "", 0, ""},
      {"wss://user:secret@broker.example.com/x", false, "", 0, ""},
      {"wss://[::1/x", false, "", 0, ""},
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
      EXPECT_EQ(parsed.error(), "Not a WebSocket address: " + c.url);
      continue;
    }
    EXPECT_EQ(parsed->tls, c.tls) << c.url;
    EXPECT_EQ(parsed->host, c.host) << c.url;
    EXPECT_EQ(parsed->port, c.port) << c.url;
    EXPECT_EQ(parsed->target, c.target) << c.url;
  }
}

TEST_F(WebSocketClientTest, SendsAndReadsTextMessages) {
  LocalWebSocketServer server(echo_until_closed<Session>);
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
  EXPECT_TRUE(kinds[1].close_frame);
  EXPECT_EQ(kinds[2].kind, WsRead::Kind::kClosed);
  EXPECT_TRUE(kinds[2].close_frame);
}

TEST_F(WebSocketClientTest, ADroppedConnectionEndsAWaitingReadWithoutACloseFrame) {
  LocalWebSocketServer server([](Session& session) {
    (void)read_one(session);
    drop_connection(session);
  });
  const auto read = run_task<WsRead>(runtime_, [&]() -> Task<WsRead> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return WsRead{WsRead::Kind::kText, client.error()};
    co_await (*client)->send_text("bye");
    co_return co_await (*client)->read_text(30s);
  });
  EXPECT_EQ(read.kind, WsRead::Kind::kClosed) << read.text;
  EXPECT_FALSE(read.close_frame);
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

TEST_F(WebSocketClientTest, AFrameThatAnnouncesMoreThanTheLimitFailsAtOnceWith1009) {
  // The header of a text frame of 2 MiB, and a few bytes of its body: the rest never comes.
  std::promise<int> close_code;
  LocalWebSocketServer server([&close_code](Session& session) {
    (void)read_one(session);
    const std::uint64_t announced = std::uint64_t{2} << 20;
    std::string frame = {static_cast<char>(0x81), static_cast<char>(127)};
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((announced >> shift) & 0xff));
    frame += "{\"start\":";
    asio::write(session.next_layer(), asio::buffer(frame));
    try {
      read_until_closed(session);
    } catch (const boost::system::system_error&) {
      close_code.set_value(static_cast<int>(session.reason().code));
    }
  });
  std::future<int> closed = close_code.get_future();
  const auto read = run_task<WsRead>(runtime_, [&]() -> Task<WsRead> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s, {}, std::size_t{1} << 20);
    if (!client) co_return WsRead{WsRead::Kind::kText, client.error()};
    co_await (*client)->send_text("go");
    co_return co_await (*client)->read_text(30s);
  });
  EXPECT_EQ(read.kind, WsRead::Kind::kFailed);
  EXPECT_EQ(read.text, "message too big (the limit is 1 MiB)");
  ASSERT_EQ(closed.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(closed.get(), 1009);
}

TEST_F(WebSocketClientTest, MessagesThatHoldMoreThanTheLimitUnreadAllArriveWhenTaken) {
  // Forty messages of 64 KiB while the client, whose messages may hold 256 KiB, takes none: it
  // stops reading until there is room, and loses nothing.
  constexpr int kCount = 40;
  LocalWebSocketServer server([](Session& session) {
    (void)read_one(session);
    session.text(true);
    for (int i = 0; i < kCount; ++i) {
      std::string text = std::to_string(i) + ":";
      text.resize(std::size_t{64} << 10, 'x');
      session.write(asio::buffer(text));
    }
    read_until_closed(session);
  });
  const auto texts = run_task<std::vector<std::string>>(runtime_, [&]() -> Task<std::vector<std::string>> {
    std::vector<std::string> got;
    auto client = co_await WebSocketClient::connect(server.url(), 5s, {}, std::size_t{256} << 10);
    if (!client) co_return got;
    co_await (*client)->send_text("go");
    // The first message arrives; the rest come as they are taken.
    auto first = co_await (*client)->read_text(30s);
    got.push_back(first.text);
    while (got.size() < static_cast<std::size_t>(kCount)) {
      auto next = co_await (*client)->read_text(30s);
      if (next.kind != WsRead::Kind::kText) break;
      got.push_back(std::move(next.text));
    }
    co_await (*client)->close();
    co_return got;
  });
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(texts[i].substr(0, texts[i].find(':')), std::to_string(i));
    EXPECT_EQ(texts[i].size(), std::size_t{64} << 10);
  }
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
      {"http://127.0.0.1/x", "Not a WebSocket address: http://127.0.0.1/x"},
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
  LocalWebSocketServer server(read_until_closed<Session>);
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

namespace quorvex::net {
namespace {

// A read raced against a token through until_cancelled ends when the race is lost, also when the
// read itself would wait much longer; and races lost just as a message arrives (the loser's result
// is dropped) leave the connection working.
TEST_F(WebSocketClientTest, AReadLosingARaceEndsAtOnceAndTheConnectionGoesOn) {
  LocalWebSocketServer server(echo_until_closed<Session>);
  const auto outcome = run_task<std::vector<int>>(runtime_, [&]() -> Task<std::vector<int>> {
    std::vector<int> got;
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return got;
    runtime::CancellationToken soon;
    auto canceller = [soon]() -> Task<void> {
      co_await runtime::sleep_for(20ms);
      soon.cancel();
    };
    runtime_.spawn(canceller);
    auto long_read = co_await runtime::until_cancelled(soon, (*client)->read_text(60s));
    got.push_back(long_read.has_value() ? 1 : 0);
    for (int round = 0; round < 400; ++round) {
      co_await (*client)->send_text("ping");
      runtime::CancellationToken racing;
      auto racer = [racing]() -> Task<void> {
        racing.cancel();
        co_return;
      };
      runtime_.spawn(racer);
      (void)co_await runtime::until_cancelled(racing, (*client)->read_text(5s));
    }
    co_await (*client)->send_text("last");
    for (;;) {  // the echoes no lost race took, then the last one
      auto read = co_await (*client)->read_text(5s);
      if (read.kind != WsRead::Kind::kText) break;
      if (read.text == "last") {
        got.push_back(2);
        break;
      }
    }
    co_await (*client)->close();
    co_return got;
  }, 20s);
  ASSERT_EQ(outcome.size(), 2U);
  EXPECT_EQ(outcome[0], 0);
  EXPECT_EQ(outcome[1], 2);
}

}  // namespace
}  // namespace quorvex::net

namespace quorvex::net {
namespace {

TEST(IsLoopbackHostTest, NamesOnlyThisMachine) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},         {"127.255.0.9", true},      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},   {"::ffff:127.0.0.1", true}, {"localhost", true},
      {"LocalHost", true},         {"128.0.0.1", false},       {"10.0.0.1", false},
      {"0.0.0.0", false},          {"::", false},              {"::ffff:10.0.0.1", false},
      {"localhost.", false},       {"a.localhost", false},     {"localhost.example.com", false},
      {"127.0.0.1.example", false}, {"127.1", false},          {"", false},
      {"[::1]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
}

// Over TLS: a server certificate issued by a certificate authority made for the test, trusted
// through SSL_CERT_FILE (SSL_CERT_DIR points at an empty folder, so nothing else is trusted).
class SecureWebSocketClientTest : public WebSocketClientTest {
 protected:
  SecureWebSocketClientTest()
      : certificates_(testing::make_test_certificates(issued_.path())),
        stranger_(testing::make_test_certificates(other_.path())) {
    trust(certificates_.ca_file);
    env_.set("SSL_CERT_DIR", empty_.path().string());
  }

  void trust(const std::filesystem::path& ca_file) { env_.set("SSL_CERT_FILE", ca_file.string()); }

  testing::TempDir issued_, other_, empty_;
  testing::TestCertificates certificates_;
  testing::TestCertificates stranger_;  // another authority with a certificate of its own
  testing::EnvGuard env_;
};

TEST_F(SecureWebSocketClientTest, ATrustedCertificateCarriesMessagesAndNamesTheHost) {
  std::mutex seen_mutex;
  std::vector<std::string> server_names;  // the SNI each connection sent; "" for none
  LocalTlsWebSocketServer server(certificates_, [&](TlsSession& session) {
    const char* name = SSL_get_servername(session.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
    {
      std::lock_guard lock(seen_mutex);
      server_names.emplace_back(name ? name : "");
    }
    echo_until_closed(session);
  });
  const std::string by_name = "wss://localhost:" + std::to_string(server.port()) + "/socket";
  for (const std::string& url : {server.url(), by_name}) {
    const auto reply = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      // the authorities loaded where the task runs, then on the runtime's blocking pool
      Result<std::unique_ptr<WebSocketClient>> client = Err("not connected");
      if (url == by_name) {
        client = co_await WebSocketClient::connect(runtime_, url, 5s);
      } else {
        client = co_await WebSocketClient::connect(url, 5s);
      }
      if (!client) co_return client.error();
      co_await (*client)->send_text("over tls");
      auto read = co_await (*client)->read_text(10s);
      co_await (*client)->close();
      co_return read.text;
    });
    EXPECT_EQ(reply, "over tls") << url;
  }
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(server_names, (std::vector<std::string>{"", "localhost"}));
}

TEST_F(SecureWebSocketClientTest, ACertificateThatDoesNotVerifyStopsTheConnectBeforeAnythingIsSent) {
  std::atomic<int> upgrades{0};
  LocalTlsWebSocketServer server(certificates_, [&](TlsSession& session) {
    ++upgrades;
    read_until_closed(session);
  });
  LocalTlsWebSocketServer stranger_server(stranger_, [&](TlsSession& session) {
    ++upgrades;
    read_until_closed(session);
  });
  const auto port = std::to_string(server.port());
  struct Case {
    std::string url;
    std::string cause;
  };
  const std::vector<Case> cases{
      // issued by an authority nobody trusts
      {stranger_server.url(), "unable to get local issuer certificate"},
      // trusted, but issued for 127.0.0.1 and localhost, not for this spelling of the address
      {"wss://[::ffff:127.0.0.1]:" + port + "/socket", "IP address mismatch"},
  };
  for (const auto& c : cases) {
    const auto error = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      auto client = co_await WebSocketClient::connect(c.url, 5s);
      co_return client ? std::string("connected") : client.error();
    });
    EXPECT_EQ(error, "TLS handshake with " + c.url + " failed: " + c.cause);
  }
  EXPECT_EQ(upgrades, 0);
}

TEST_F(SecureWebSocketClientTest, AnAuthorityTrustedOnlyAfterwardsIsNotRemembered) {
  // The trust is read at each connect: the same server is refused, then accepted, then refused.
  LocalTlsWebSocketServer server(certificates_, echo_until_closed<TlsSession>);
  std::vector<std::string> outcomes;
  for (const auto& ca : {stranger_.ca_file, certificates_.ca_file, stranger_.ca_file}) {
    trust(ca);
    outcomes.push_back(run_task<std::string>(runtime_, [&]() -> Task<std::string> {
      auto client = co_await WebSocketClient::connect(server.url(), 5s);
      if (!client) co_return std::string("refused");
      co_await (*client)->close();
      co_return std::string("connected");
    }));
  }
  EXPECT_EQ(outcomes, (std::vector<std::string>{"refused", "connected", "refused"}));
}

TEST_F(SecureWebSocketClientTest, TellsACloseFrameFromADroppedConnection) {
  struct Case {
    const char* name;
    bool close_frame;
  };
  for (const Case c : {Case{"close frame", true}, Case{"dropped", false}}) {
    LocalTlsWebSocketServer server(certificates_, [&](TlsSession& session) {
      (void)read_one(session);
      if (c.close_frame) {
        session.close(websocket::close_code::going_away);
        read_until_closed(session);
      } else {
        drop_connection(session);
      }
    });
    const auto read = run_task<WsRead>(runtime_, [&]() -> Task<WsRead> {
      auto client = co_await WebSocketClient::connect(server.url(), 5s);
      if (!client) co_return WsRead{WsRead::Kind::kText, client.error()};
      co_await (*client)->send_text("bye");
      co_return co_await (*client)->read_text(30s);
    });
    EXPECT_EQ(read.kind, WsRead::Kind::kClosed) << c.name << ": " << read.text;
    EXPECT_EQ(read.close_frame, c.close_frame) << c.name;
  }
}

TEST_F(WebSocketClientTest, ClosesWithTheNormalCodeOrWithNone) {
  for (const auto code : {WsCloseCode::kNormal, WsCloseCode::kNone}) {
    std::atomic<int> received{-1};
    {
      LocalWebSocketServer server([&](Session& session) {
        try {
          read_until_closed(session);
        } catch (const boost::system::system_error&) {
          received = static_cast<int>(session.reason().code);
          throw;
        }
      });
      run_task<void>(runtime_, [&]() -> Task<void> {
        auto client = co_await WebSocketClient::connect(server.url(), 5s);
        EXPECT_TRUE(client.ok());
        if (!client) co_return;
        co_await (*client)->close(code);
        EXPECT_TRUE((*client)->ended());
      });
    }  // the server's session threads are joined
    const auto expected = code == WsCloseCode::kNormal ? websocket::close_code::normal : websocket::close_code::none;
    EXPECT_EQ(received, static_cast<int>(expected));
  }
}

TEST_F(WebSocketClientTest, AnswersPingsWithPongs) {
  std::atomic<bool> pong_seen{false};
  LocalWebSocketServer server([&](Session& session) {
    session.control_callback([&](websocket::frame_type kind, boost::beast::string_view payload) {
      if (kind == websocket::frame_type::pong && payload == "are you there") pong_seen = true;
    });
    session.ping(websocket::ping_data("are you there"));
    session.text(true);
    session.write(asio::buffer(std::string("pinged")));
    (void)read_one(session);  // the pong comes in before the client's answer
    session.write(asio::buffer(std::string(pong_seen ? "pong seen" : "no pong")));
    read_until_closed(session);
  });
  const auto reply = run_task<std::string>(runtime_, [&]() -> Task<std::string> {
    auto client = co_await WebSocketClient::connect(server.url(), 5s);
    if (!client) co_return client.error();
    auto pinged = co_await (*client)->read_text(10s);
    EXPECT_EQ(pinged.text, "pinged");
    co_await (*client)->send_text("answer");
    auto read = co_await (*client)->read_text(10s);
    co_await (*client)->close();
    co_return read.text;
  });
  EXPECT_EQ(reply, "pong seen");
}

}  // namespace
}  // namespace quorvex::net
