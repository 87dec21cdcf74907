// The test broker against real WebSocket and HTTP clients on 127.0.0.1: a desktop and a phone page
// whose messages it relays, and the test playing the phone through its C++ side.

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include "net/http_test_client.h"
#include "net/websocket_client.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "testing/temp_dir.h"
#include "testing/test_broker.h"

namespace quorvex::testing {
namespace {

using namespace std::chrono_literals;
using net::WebSocketClient;
using net::WsRead;
using runtime::Task;

struct Received {
  bool ok = false;
  Json message;
};

// The next message on a connection as JSON (not ok when none came or it was not JSON).
Task<Received> read_json(WebSocketClient& client, std::chrono::milliseconds wait = 10s) {
  const WsRead read = co_await client.read_text(wait);
  if (read.kind != WsRead::Kind::kText) co_return Received{};
  Json message = Json::parse(read.text, nullptr, false);
  co_return Received{!message.is_discarded(), std::move(message)};
}

Task<void> say(WebSocketClient& client, const Json& message) {
  const Status sent = co_await client.send_text(message.dump());
  EXPECT_TRUE(sent.ok()) << message.dump();
}

Json desktop_hello(const std::string& tunnel) {
  return Json{{"type", "hello"}, {"role", "cli"}, {"tunnelId", tunnel}, {"protocolVersion", 1}};
}

Json browser_hello(const std::string& tunnel, const std::string& client) {
  return Json{{"type", "hello"}, {"role", "browser"}, {"tunnelId", tunnel}, {"clientId", client}};
}

class TestBrokerTest : public ::testing::Test {
 protected:
  template <class T>
  T run(std::function<Task<T>()> make) {
    return runtime::testing::run_task<T>(runtime_, std::move(make), 30s);
  }

  runtime::Runtime runtime_;
};

TEST_F(TestBrokerTest, RelaysAPhoneCommandToTheDesktopAndItsAnswersBack) {
  TestBroker broker({.heartbeat_interval_ms = 5000});
  run<void>([&]() -> Task<void> {
    auto desktop = co_await WebSocketClient::connect(broker.cli_url(), 5s);
    auto phone = co_await WebSocketClient::connect(broker.browser_url(), 5s);
    if (!desktop || !phone) {
      ADD_FAILURE() << "could not connect";
      co_return;
    }
    const Json desktop_says_hello = desktop_hello("tunnel-a");
    co_await say(**desktop, desktop_says_hello);
    const Received desktop_ack = co_await read_json(**desktop);
    EXPECT_EQ(desktop_ack.message.value("type", ""), "hello_ack");
    EXPECT_EQ(desktop_ack.message["payload"]["heartbeatIntervalMs"], 5000);
    EXPECT_EQ(desktop_ack.message.value("v", 0), 1);
    EXPECT_TRUE(desktop_ack.message["createdAt"].is_number_integer());

    const Json phone_says_hello = browser_hello("tunnel-a", "browser-1");
    co_await say(**phone, phone_says_hello);
    const Received phone_ack = co_await read_json(**phone);
    EXPECT_EQ(phone_ack.message.value("type", ""), "hello_ack");
    EXPECT_EQ(phone_ack.message["payload"]["connected"], true);
    EXPECT_EQ(phone_ack.message["payload"]["cliOnline"], true);

    const Json payload{{"type", "read_files"}, {"paths", {"a.txt"}}};
    const Json phone_command{{"type", "command"},
                             {"tunnelId", "tunnel-a"},
                             {"clientId", "browser-1"},
                             {"messageId", "m-1"},
                             {"payload", payload}};
    co_await say(**phone, phone_command);
    const Received command = co_await read_json(**desktop);
    EXPECT_EQ(command.message.value("type", ""), "command");
    EXPECT_EQ(command.message.value("message_id", ""), "m-1");
    EXPECT_EQ(command.message.value("client_id", ""), "browser-1");
    EXPECT_EQ(command.message["payload"], payload);

    const std::vector<Json> answers = {Json{{"type", "output"}, {"text", "part"}},
                                       Json{{"type", "done"}, {"text", "all"}, {"extra", nullptr}}};
    for (const Json& answer : answers) {
      const Json response{{"type", "response"},
                          {"tunnelId", "tunnel-a"},
                          {"clientId", "browser-1"},
                          {"messageId", "m-1"},
                          {"payload", answer}};
      co_await say(**desktop, response);
      const Received relayed = co_await read_json(**phone);
      EXPECT_EQ(relayed.message.value("type", ""), "response");
      EXPECT_EQ(relayed.message.value("messageId", ""), "m-1");
      EXPECT_EQ(relayed.message["payload"], answer);
    }

    const Json presence_message{{"type", "presence"},
                                {"event", "presence"},
                                {"tunnelId", "tunnel-a"},
                                {"payload", {{"projects", Json::array()}}}};
    co_await say(**desktop, presence_message);
    const Received presence = co_await read_json(**phone);
    EXPECT_EQ(presence.message.value("type", ""), "event");
    EXPECT_EQ(presence.message.value("event", ""), "presence");
    EXPECT_EQ(presence.message["payload"]["projects"], Json::array());

    const Json phone_ping{{"type", "ping"}, {"tunnelId", "tunnel-a"}};
    co_await say(**phone, phone_ping);
    const Received phone_pong = co_await read_json(**phone);
    EXPECT_EQ(phone_pong.message.value("type", ""), "pong");
  });

  const auto result = broker.wait_result("m-1", 5s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ((*result)["text"], "all");
  EXPECT_EQ(broker.outputs("m-1"), std::vector<std::string>{"part"});
  EXPECT_EQ(broker.desktop_messages("hello").size(), 1U);
  EXPECT_EQ(broker.desktop_messages("response").size(), 2U);
}

TEST_F(TestBrokerTest, APageHearsWhetherItsTunnelsDesktopIsThere) {
  TestBroker broker;
  run<void>([&]() -> Task<void> {
    auto phone = co_await WebSocketClient::connect(broker.browser_url(), 5s);
    if (!phone) {
      ADD_FAILURE() << phone.error();
      co_return;
    }
    const Json phone_says_hello = browser_hello("tunnel-b", "browser-2");
    co_await say(**phone, phone_says_hello);
    const Received ack = co_await read_json(**phone);
    EXPECT_EQ(ack.message["payload"]["connected"], false);
    EXPECT_EQ(ack.message["payload"]["heartbeatIntervalMs"], 15000);

    const Json phone_command{{"type", "command"}, {"messageId", "m-2"}, {"payload", {{"type", "ping"}}}};
    co_await say(**phone, phone_command);
    const Received refused = co_await read_json(**phone);
    EXPECT_EQ(refused.message.value("messageId", ""), "m-2");
    EXPECT_EQ(refused.message["payload"]["type"], "error");
    EXPECT_EQ(refused.message["payload"]["text"], "Tunnel disconnected");

    auto desktop = co_await WebSocketClient::connect(broker.cli_url(), 5s);
    if (!desktop) {
      ADD_FAILURE() << desktop.error();
      co_return;
    }
    const Json desktop_says_hello = desktop_hello("tunnel-b");
    co_await say(**desktop, desktop_says_hello);
    const Received came = co_await read_json(**phone);
    EXPECT_EQ(came.message.value("event", ""), "tunnel_status");
    EXPECT_EQ(came.message["payload"]["connected"], true);

    co_await (*desktop)->close();
    const Received went = co_await read_json(**phone);
    EXPECT_EQ(went.message.value("event", ""), "tunnel_status");
    EXPECT_EQ(went.message["payload"]["connected"], false);
  });
  EXPECT_EQ(broker.desktop_close_frames(), 1);
  EXPECT_FALSE(broker.wait_for_desktop(0ms));
}

TEST_F(TestBrokerTest, PlaysThePhoneAndDropsOrRefusesTheDesktop) {
  TestBroker broker({.heartbeat_interval_ms = "5000", .hello_acks = 2, .pong_desktop_pings = true});
  run<void>([&]() -> Task<void> {
    auto desktop = co_await WebSocketClient::connect(broker.cli_url(), 5s);
    if (!desktop) {
      ADD_FAILURE() << desktop.error();
      co_return;
    }
    const Json desktop_says_hello = desktop_hello("tunnel-c");
    co_await say(**desktop, desktop_says_hello);
    for (int i = 0; i < 2; ++i) {
      const Received ack = co_await read_json(**desktop);
      EXPECT_EQ(ack.message.value("type", ""), "hello_ack");
      EXPECT_EQ(ack.message["payload"]["heartbeatIntervalMs"], "5000");
    }
    const Json desktop_ping{{"type", "ping"}, {"tunnelId", "tunnel-c"}};
    co_await say(**desktop, desktop_ping);
    const Received desktop_pong = co_await read_json(**desktop);
    EXPECT_EQ(desktop_pong.message.value("type", ""), "pong");

    EXPECT_TRUE(broker.wait_for_desktop(5s));
    const Json ping_command{{"type", "ping"}};
    const std::string id = broker.send_command(ping_command);
    const Received named = co_await read_json(**desktop);
    EXPECT_EQ(named.message.value("message_id", ""), id);
    EXPECT_EQ(named.message.value("client_id", ""), "phone");
    EXPECT_EQ(broker.send_command(ping_command, std::nullopt, false), "");
    const Received bare = co_await read_json(**desktop);
    EXPECT_EQ(bare.message.value("type", ""), "command");
    EXPECT_FALSE(bare.message.contains("message_id"));
    EXPECT_FALSE(bare.message.contains("client_id"));

    broker.drop_desktop(false);
    const WsRead after_drop = co_await (*desktop)->read_text(10s);
    EXPECT_TRUE(after_drop.kind == WsRead::Kind::kFailed || after_drop.kind == WsRead::Kind::kClosed);

    broker.refuse_connections(true);
    auto refused = co_await WebSocketClient::connect(broker.cli_url(), 5s);
    EXPECT_FALSE(refused.ok());
    if (!refused) {
      EXPECT_NE(refused.error().find("Could not connect"), std::string::npos) << refused.error();
    }

    broker.refuse_connections(false);
    auto again = co_await WebSocketClient::connect(broker.cli_url(), 5s);
    EXPECT_TRUE(again.ok());
    if (!again) co_return;
    co_await say(**again, desktop_says_hello);
    EXPECT_TRUE(broker.wait_for_desktop(5s));
    broker.drop_desktop(true);
    WsRead after_close = co_await (*again)->read_text(10s);
    while (after_close.kind == WsRead::Kind::kText) after_close = co_await (*again)->read_text(10s);  // the acks
    EXPECT_EQ(after_close.kind, WsRead::Kind::kClosed);
  });
  EXPECT_EQ(broker.desktop_connections(), 2);
  const auto pings = broker.desktop_received("ping");
  ASSERT_EQ(pings.size(), 1U);
  EXPECT_EQ(broker.next_desktop_message("hello", 1s).value_or(Json())["tunnelId"], "tunnel-c");
  EXPECT_TRUE(broker.next_desktop_message("hello", 1s).has_value());
  EXPECT_FALSE(broker.next_desktop_message("hello", 0ms).has_value());
}

TEST_F(TestBrokerTest, KeepsRegistrationsAnswersStatusAndServesThePage) {
  TempDir site;
  std::ofstream(site.path() / "index.html") << "<!doctype html><title>page</title>";
  std::filesystem::create_directories(site.path() / "assets");
  std::ofstream(site.path() / "assets" / "app.js") << "console.log(1)";
  TestBroker broker({.static_folder = site.path()});

  HttpTestClient client(broker.port());
  const std::string registration =
      R"({"tunnelId":"tunnel-d","displayName":"Linux","online":true,"deviceSecret":"s3cret"})";
  client.send("POST /api/remote/register-tunnel HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
              "Content-Length: " + std::to_string(registration.size()) + "\r\n\r\n" + registration);
  auto registered = client.read_answer();
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(Json::parse(registered->body)["ok"], true);

  client.get("/api/remote/tunnels");
  auto tunnels = client.read_answer();
  ASSERT_TRUE(tunnels.has_value());
  Json listed = Json::parse(registration);
  listed.erase("deviceSecret");
  EXPECT_EQ(Json::parse(tunnels->body)["tunnels"], Json::array({listed})) << "the secret is never listed";

  client.get("/v1/tunnel/status?tunnelId=tunnel-d");
  auto status = client.read_answer();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(Json::parse(status->body)["connected"], false);

  struct Case {
    std::string target;
    unsigned status;
    std::string content_type;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/remote/", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
      {"/rc?tunnel=tunnel-d", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
      {"/assets/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/remote/assets/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
      {"/assets/missing.js", 404, "text/plain", "not found"},
      {"/assets/%2e%2e/%2e%2e/secret.txt", 404, "text/plain", "not found"},
  };
  for (const Case& c : cases) {
    client.get(c.target);
    auto answer = client.read_answer();
    ASSERT_TRUE(answer.has_value()) << c.target;
    EXPECT_EQ(answer->status, c.status) << c.target;
    EXPECT_EQ(answer->content_type, c.content_type) << c.target;
    EXPECT_EQ(answer->body, c.body) << c.target;
  }
}

// A desktop that trusts only the test CA says hello over wss:// and reads the acknowledgement.
Json hello_over_tls(const TestBroker& broker) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  asio::io_context io;
  asio::ssl::context trust(asio::ssl::context::tls_client);
  trust.load_verify_file(broker.ca_file().string());
  trust.set_verify_mode(asio::ssl::verify_peer);
  beast::websocket::stream<beast::ssl_stream<asio::ip::tcp::socket>> ws(io, trust);
  const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), broker.port());
  beast::get_lowest_layer(ws).connect(at);
  ws.next_layer().handshake(asio::ssl::stream_base::client);
  ws.handshake("127.0.0.1:" + std::to_string(broker.port()), "/v1/tunnel/cli");
  ws.text(true);
  ws.write(asio::buffer(desktop_hello("tunnel-e").dump()));
  beast::flat_buffer buffer;
  ws.read(buffer);
  ws.close(beast::websocket::close_code::normal);
  return Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
}

TEST_F(TestBrokerTest, SpeaksTlsWithACertificateFromItsTestAuthority) {
  TempDir certificates;
  TestBroker broker({.tls = true, .tls_folder = certificates.path(), .heartbeat_interval_ms = 6000});
  EXPECT_EQ(broker.cli_url(), "wss://127.0.0.1:" + std::to_string(broker.port()) + "/v1/tunnel/cli");
  EXPECT_EQ(broker.http_base(), "https://127.0.0.1:" + std::to_string(broker.port()));
  ASSERT_TRUE(std::filesystem::is_regular_file(broker.ca_file()));
  const Json ack = hello_over_tls(broker);
  EXPECT_EQ(ack.value("type", ""), "hello_ack");
  EXPECT_EQ(ack["payload"]["heartbeatIntervalMs"], 6000);
  EXPECT_EQ(broker.next_desktop_message("hello", 5s).value_or(Json())["tunnelId"], "tunnel-e");
}

}  // namespace
}  // namespace quorvex::testing
