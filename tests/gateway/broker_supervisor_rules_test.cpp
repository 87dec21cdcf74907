// The rules a broker session and its supervisor follow that need no connection: the heartbeat the
// broker's acknowledgement asks for, the reconnect waits, the broker addresses accepted, the
// messages' stamps and the names of listed projects.
#include <gtest/gtest.h>

#include <limits>

#include "gateway/broker_address.h"
#include "gateway/broker_messages.h"
#include "gateway/broker_supervisor.h"
#include "gateway/gateway_projects.h"
#include "support/time.h"

namespace quorvex::gateway {
namespace {

using std::chrono::milliseconds;

TEST(GatewayHeartbeat, AcknowledgedIntervalIsAWholeNumberRaisedToFiveSeconds) {
  struct Case {
    const char* payload;
    std::optional<milliseconds> period;
  };
  const Case cases[] = {
      {R"({"heartbeatIntervalMs":2000})", milliseconds(5000)},
      {R"({"heartbeatIntervalMs":0})", milliseconds(5000)},
      {R"({"heartbeatIntervalMs":5000})", milliseconds(5000)},
      {R"({"heartbeatIntervalMs":60000})", milliseconds(60000)},
      {R"({"heartbeatIntervalMs":"2000"})", std::nullopt},
      {R"({"heartbeatIntervalMs":-1})", std::nullopt},
      {R"({"heartbeatIntervalMs":7000.5})", std::nullopt},
      {R"({"other":1})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(acknowledged_heartbeat(Json::parse(c.payload)), c.period) << c.payload;
  }
  EXPECT_EQ(acknowledged_heartbeat(std::nullopt), std::nullopt);
}

TEST(GatewayBackoff, DoublesFromOneAndAHalfSecondsUpToThirty) {
  const std::pair<std::uint32_t, std::int64_t> cases[] = {
      {1, 1500}, {2, 3000}, {3, 6000}, {4, 12000}, {5, 24000}, {6, 30000}, {7, 30000},
      {std::numeric_limits<std::uint32_t>::max(), 30000}};
  for (const auto& [failures, wait] : cases) EXPECT_EQ(broker_backoff(failures).count(), wait) << failures;
}

TEST(GatewayBrokerAddress, PlainWebSocketOnlyToThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"ws://127.0.0.1:9000/v1/tunnel/cli", true},
      {"ws://localhost/v1", true},
      {"ws://LOCALHOST:1", true},
      {"ws://[::1]:8080/x", true},
      {"ws://127.5.6.7", true},
      {"wss://broker.example.com/v1/tunnel/cli", true},
      {"ws://broker.example.com/v1/tunnel/cli", false},
      {"ws://127.0.0.1.example.com/", false},
      {"ws://10.0.0.2:9000/", false},
      {"ws://user@evil.example.com/", false},
      {"http://127.0.0.1/", false},
      {"127.0.0.1:9000", false},
      {"wss://", false},
      {"ftp://127.0.0.1/", false},
      {"", false},
  };
  for (const auto& [url, accepted] : cases) EXPECT_EQ(check_broker_address(url).ok(), accepted) << url;
  EXPECT_EQ(check_broker_address("ws://broker.example.com/").error(),
            "Remote Control sends its secrets to a broker only over wss://; plain ws:// is allowed only to this machine.");
  EXPECT_EQ(check_broker_address("https://x/").error(),
            "The Remote Control broker address must start with ws:// or wss://.");
}

TEST(GatewayMessages, EveryMessageIsStampedAndTheHelloNamesThisDevice) {
  records::stored::GatewayConfig config{"tunnel-1", "Desk", "device-secret", "ws://127.0.0.1/", std::nullopt, "linux"};
  const auto before = now_epoch_millis();
  Json hello = Json::parse(encode_broker_message(broker_hello(config, 4242)));
  EXPECT_EQ(hello["v"], 1);
  EXPECT_GE(hello["createdAt"].get<std::int64_t>(), before);
  EXPECT_LE(hello["createdAt"].get<std::int64_t>(), now_epoch_millis());
  Json expected = Json::parse(R"({"type":"hello","role":"cli","tunnelId":"tunnel-1","protocolVersion":1,
      "deviceName":"Desk","platform":"linux","pid":4242,"deviceSecret":"device-secret","brokerSecret":null,
      "capabilities":{"files":true,"terminal":true,"workspaceBrain":true,"index":true,"env":false},"v":1})");
  hello.erase("createdAt");
  EXPECT_EQ(hello, expected);

  config.broker_secret = "broker-secret";
  EXPECT_EQ(broker_hello(config, 1)["brokerSecret"], "broker-secret");
  const BrokerCommand command{"m-1", "ping", std::nullopt, nullptr};
  EXPECT_EQ(broker_response(config, command, Json{{"type", "pong"}}),
            Json::parse(R"({"type":"response","tunnelId":"tunnel-1","clientId":null,"messageId":"m-1",
                            "payload":{"type":"pong"}})"));
}

TEST(GatewayProjects, FolderNamesAreTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/me/src/app", "app"}, {"/home/me/src/app/", "app"}, {"C:\\work\\site", "site"},
      {"/", "Workspace"},          {"C:\\", "Workspace"},         {"relative", "relative"}};
  for (const auto& [folder, name] : cases) EXPECT_EQ(folder_display_name(folder), name) << folder;
}

}  // namespace
}  // namespace quorvex::gateway
