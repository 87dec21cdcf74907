// Remote Control's broker sessions as the application runs them, through the headless test host and
// a broker on 127.0.0.1: the hello, the heartbeats, how sessions end, the reconnect waits, what is
// queued between sessions, and the commands' answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "gateway/gateway_status.h"
#include "records/record_json.h"
#include "testing/eventually.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/test_broker.h"

namespace quorvex::gateway {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::answer_error;
using testing::answer_value;
using testing::TestBroker;
using testing::TestBrokerOptions;
using testing::TestHostOptions;

// Whether a status event's payload is the record the page's types read it as: it reads as one, and it
// has no key the record does not name.
bool is_status_change(const Json& payload) {
  if (!payload.is_object() || !records::read_from_value<GatewayStatusChange>(payload).ok()) return false;
  for (const auto& [key, value] : payload.items()) {
    if (key != "status" && key != "tunnelId" && key != "error") return false;
  }
  return true;
}

Json session_config(const std::string& broker_url) {
  return Json{{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
              {"brokerUrl", broker_url}, {"platform", "linux"}};
}

double millis_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A phone's command as the broker sends it, in one unmasked text frame made by hand.
std::string command_frame(const std::string& message_id, const Json& payload) {
  const std::string text = Json{{"v", 1}, {"createdAt", 1}, {"type", "command"}, {"message_id", message_id},
                                {"client_id", "phone"}, {"payload", payload}}.dump();
  std::string frame(1, static_cast<char>(0x81));
  if (text.size() < 126) {
    frame.push_back(static_cast<char>(text.size()));
  } else if (text.size() < 65536) {
    frame.push_back(static_cast<char>(126));
    frame.push_back(static_cast<char>((text.size() >> 8) & 0xff));
    frame.push_back(static_cast<char>(text.size() & 0xff));
  } else {
    frame.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((text.size() >> shift) & 0xff));
  }
  return frame + text;
}

// A listener on 127.0.0.1 that takes each connection and closes it at once, keeping the times.
class RefusingListener {
 public:
  RefusingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          accepted_.push_back(Clock::now());
        }
        ::close(client);
      }
    });
  }
  ~RefusingListener() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/v1/tunnel/cli"; }
  std::vector<Clock::time_point> accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
  }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Clock::time_point> accepted_;
};

class GatewaySessionHostTest : public testing::HostTest {
 protected:
  TestHostOptions scaled_options(const char* scale) const {
    TestHostOptions options = host_options();
    options.env["QUORVEX_GATEWAY_TIME_SCALE"] = scale;
    return options;
  }

  static void enable(testing::TestHostProcess& host, const std::string& url) {
    const Json state = answer_value(host.call("gateway_set_enabled", Json{{"enabled", true}, {"config", session_config(url)}}));
    EXPECT_EQ(state, Json::parse(R"({"enabled":true,"status":"connecting","tunnelId":"tunnel-1","error":null})"));
  }

  // The next status event that reports a session's failure.
  static std::optional<Json> next_failure(testing::TestHostProcess& host) {
    for (;;) {
      auto event = host.next_event("gateway://status-changed");
      if (!event) return std::nullopt;
      const Json& payload = (*event)["payload"];
      if (payload["status"] == "error" && payload.contains("error")) return payload;
    }
  }
  static bool saw_status(testing::TestHostProcess& host, const std::string& status) {
    for (;;) {
      auto event = host.next_event("gateway://status-changed");
      if (!event) return false;
      if ((*event)["payload"]["status"] == status) return true;
    }
  }
};

TEST_F(GatewaySessionHostTest, HelloThenPingsAtTheAcknowledgedPeriod) {
  // With the time scale 0.05 a 5 s period is 250 ms, 15 s is 750 ms and 60 s is 3 s.
  struct Case {
    Json interval;
    double period_ms;
  };
  const Case cases[] = {{2000, 250}, {60000, 3000}, {"2000", 750}, {-5, 750}};
  auto host = start_host(scaled_options("0.05"));
  for (const auto& c : cases) {
    TestBroker broker(TestBrokerOptions{.heartbeat_interval_ms = c.interval});
    enable(*host, broker.cli_url());
    ASSERT_TRUE(broker.wait_for_desktop(20s)) << c.interval;
    const Json hello = broker.desktop_messages("hello").at(0);
    EXPECT_EQ(hello["role"], "cli");
    EXPECT_EQ(hello["tunnelId"], "tunnel-1");
    EXPECT_EQ(hello["pid"], host->pid());
    EXPECT_EQ(hello["deviceSecret"], "device-secret");
    EXPECT_TRUE(hello["brokerSecret"].is_null());
    EXPECT_EQ(hello["capabilities"]["env"], false);
    EXPECT_EQ(hello["v"], 1);
    EXPECT_TRUE(hello["createdAt"].is_number_integer());

    std::vector<Clock::time_point> pings;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(broker.next_desktop_message("ping", 20s).has_value()) << c.interval;
    }
    for (const auto& received : broker.desktop_received("ping")) pings.push_back(received.at);
    const auto hello_at = broker.desktop_received("hello").at(0).at;
    // The first ping comes right after the acknowledgement, the others a period apart.
    EXPECT_LT(millis_between(hello_at, pings[0]), c.period_ms * 0.8) << c.interval;
    for (std::size_t i = 1; i < 3; ++i) {
      const double gap = millis_between(pings[i - 1], pings[i]);
      EXPECT_GE(gap, c.period_ms * 0.8) << c.interval;
      EXPECT_LE(gap, c.period_ms * 2.5) << c.interval;
    }
    answer_value(host->call("gateway_set_enabled", Json{{"enabled", false}}));
  }
}

TEST_F(GatewaySessionHostTest, NoPingsBeforeTheHelloIsAcknowledged) {
  TestBroker broker(TestBrokerOptions{.hello_acks = 0});
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  EXPECT_FALSE(broker.next_desktop_message("ping", 800ms).has_value());  // 5 periods of 150 ms
  EXPECT_EQ(answer_value(host->call("gateway_get_state"))["status"], "connecting");
  // A hello left unanswered does not hold the desktop: after the answer wait (never below 2 s) the
  // session ends saying so, and the desktop says hello again.
  const auto failure = next_failure(*host);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"], "Broker did not acknowledge the hello: nothing came back within 20 seconds.");
  EXPECT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() >= 2; }, 20s));
  EXPECT_FALSE(broker.desktop_messages("ping").size() > 0);
}

TEST_F(GatewaySessionHostTest, BrokerPingsAreAnsweredAndASecondAcknowledgementChangesNothing) {
  // A 60 s period is 600 ms here; a second acknowledgement taken for new would ping again at once.
  TestBroker broker(TestBrokerOptions{.heartbeat_interval_ms = 60000, .hello_acks = 2});
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  ASSERT_TRUE(broker.next_desktop_message("ping", 20s).has_value());
  broker.send_to_desktop(Json{{"type", "ping"}});
  const auto pong = broker.next_desktop_message("pong", 20s);
  ASSERT_TRUE(pong.has_value());
  EXPECT_EQ((*pong)["tunnelId"], "tunnel-1");
  ASSERT_TRUE(broker.next_desktop_message("ping", 20s).has_value());
  const auto pings = broker.desktop_received("ping");
  for (std::size_t i = 1; i < pings.size(); ++i) EXPECT_GE(millis_between(pings[0].at, pings[i].at), 480) << i;
}

TEST_F(GatewaySessionHostTest, BrokerErrorsAndBadFramesEndTheSessionWithTheirText) {
  struct Case {
    std::optional<Json> message;
    std::string frame;
    std::string error;  // a prefix for the reader's errors
  };
  const Case cases[] = {
      {Json{{"type", "error"}, {"message", "Tunnel secret rejected"}, {"code", "bad_secret"}}, "", "Tunnel secret rejected"},
      {Json{{"type", "error"}, {"code", "bad_secret"}}, "", "bad_secret"},
      {Json{{"type", "error"}}, "", "Broker rejected connection"},
      {std::nullopt, "not json", "Invalid broker envelope: "},
      {std::nullopt, R"({"message_id":"m-1"})", "Invalid broker envelope: "},
  };
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  std::size_t sessions = 0;
  for (const auto& c : cases) {
    ++sessions;
    ASSERT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() == sessions; }, 20s))
        << c.error;
    ASSERT_TRUE(saw_status(*host, "online")) << c.error;
    if (c.message) broker.send_to_desktop(*c.message);
    else broker.send_text_to_desktop(c.frame);
    const auto failure = next_failure(*host);
    ASSERT_TRUE(failure.has_value()) << c.error;
    EXPECT_EQ((*failure)["status"], "error");
    EXPECT_EQ((*failure)["error"].get<std::string>().rfind(c.error, 0), 0u) << (*failure)["error"] << " / " << c.error;
  }
}

TEST_F(GatewaySessionHostTest, DisablingClosesTheConnectionWithoutAnError) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  // The status watch copies the session's status into the state a moment after the session's event.
  EXPECT_TRUE(testing::eventually(
      [&] { return answer_value(host->call("gateway_get_state"))["status"] == "online"; }, 20s));

  answer_value(host->call("gateway_set_enabled", Json{{"enabled", false}}));
  EXPECT_TRUE(testing::eventually([&] { return broker.desktop_close_frames() == 1; }, 20s));
  // The supervisor's own end: a disabled event; never an error.
  ASSERT_TRUE(saw_status(*host, "disabled"));
  ASSERT_TRUE(saw_status(*host, "disabled"));
  for (const auto& event : host->events()) {
    if (event["event"] == "gateway://status-changed") {
      EXPECT_FALSE(event["payload"].contains("error")) << event;
      EXPECT_TRUE(is_status_change(event["payload"])) << event;
    }
  }
  EXPECT_EQ(broker.desktop_connections(), 1);
}

TEST_F(GatewaySessionHostTest, FailedConnectionsAreRetriedAfterGrowingWaits) {
  RefusingListener listener;
  auto host = start_host(scaled_options("0.02"));  // waits of 30, 60, 120, 240, 480, 600, 600 ms
  enable(*host, listener.url());
  for (int i = 0; i < 8; ++i) {
    const auto failure = next_failure(*host);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ((*failure)["error"].get<std::string>().rfind("Broker connection failed: ", 0), 0u) << (*failure)["error"];
  }
  const auto accepted = listener.accepted();
  ASSERT_GE(accepted.size(), 8u);
  const double waits[] = {30, 60, 120, 240, 480, 600, 600};
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    const double gap = millis_between(accepted[i], accepted[i + 1]);
    EXPECT_GE(gap, waits[i] * 0.95) << i;
  }
  EXPECT_LT(millis_between(accepted[0], accepted[7]), 2130 * 3.0);
}

TEST_F(GatewaySessionHostTest, DisablingDuringTheWaitEndsWithoutAnotherAttempt) {
  RefusingListener listener;
  auto host = start_host();  // the first wait is 1.5 s
  enable(*host, listener.url());
  ASSERT_TRUE(next_failure(*host).has_value());
  answer_value(host->call("gateway_set_enabled", Json{{"enabled", false}}));
  ASSERT_TRUE(saw_status(*host, "disabled"));
  ASSERT_TRUE(saw_status(*host, "disabled"));  // the supervisor's end follows at once
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(listener.accepted().size(), 1u);
}

TEST_F(GatewaySessionHostTest, AFrozenBrokerEndsTheSessionAndIsReachedAgainOnceItAnswers) {
  TestBroker broker(TestBrokerOptions{.heartbeat_interval_ms = 15000});
  // Heartbeats of 150 ms; the answer wait is never scaled below 2 s.
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(saw_status(*host, "online"));

  broker.freeze();
  const auto frozen_at = Clock::now();
  const auto failure = next_failure(*host);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"], "Broker stopped answering: nothing came back within 20 seconds of a heartbeat.");
  // Noticed after a heartbeat's answer wait, not after dozens of heartbeats.
  EXPECT_GE(millis_between(frozen_at, Clock::now()), 2000 * 0.9);
  EXPECT_TRUE(testing::eventually(
      [&] { return answer_value(host->call("gateway_get_state"))["status"] != "online"; }, 20s));

  broker.thaw();
  EXPECT_TRUE(saw_status(*host, "online"));
  // The session tells the windows itself; the state follows once the status watch copied it.
  EXPECT_TRUE(testing::eventually(
      [&] { return answer_value(host->call("gateway_get_state"))["status"] == "online"; }, 20s));
}

// The broker sends a frame that is not valid UTF-8, which the desktop refuses with a close frame
// (1007), and then never reads the connection again: it neither answers the close nor ends the
// connection. The session ends within the close's bound, saying so, and the desktop connects again,
// session after session.
TEST_F(GatewaySessionHostTest, ACloseTheBrokerNeverAnswersEndsTheSessionAndTheDesktopConnectsAgain) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  for (std::size_t session = 1; session <= 3; ++session) {
    SCOPED_TRACE(session);
    ASSERT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() == session; }, 60s));
    ASSERT_TRUE(saw_status(*host, "online"));
    if (session == 3) break;
    broker.stall_desktop();
    broker.send_raw_to_desktop(std::string("\x81\x04\xff\xfe\xfd\xfc", 6));
    const auto failure = next_failure(*host);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ((*failure)["error"],
              "Broker read failed: the other side did not answer the closing handshake within 5 seconds");
  }
  EXPECT_TRUE(testing::eventually(
      [&] { return answer_value(host->call("gateway_get_state"))["status"] == "online"; }, 20s));
}

// The broker stops reading the desktop's connection (it neither reads nor ends it) while the desktop
// sends it a large answer, the file a phone asked for: the stuck send is bounded by the answer wait
// (2 s here), the session ends saying that the broker stopped reading, and the desktop connects
// again, session after session. A command the phone sent while the answer was stuck is still run,
// and the next session answers the phone's read whole.
TEST_F(GatewaySessionHostTest, ABrokerThatStopsReadingEndsTheStuckSendAndTheDesktopConnectsAgain) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  const std::string project = project_folder("stalled");
  answer_value(host->call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  std::string content;
  content.reserve(std::size_t{24} << 20);
  while (content.size() < (std::size_t{24} << 20)) content += "const line = 'a fairly ordinary line of code';\n";
  {
    std::ofstream big(std::filesystem::path(project) / "big.txt", std::ios::binary);
    big << content;
  }
  enable(*host, broker.cli_url());
  for (std::size_t session = 1; session <= 3; ++session) {
    SCOPED_TRACE(session);
    ASSERT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() == session; }, 60s));
    ASSERT_TRUE(saw_status(*host, "online"));
    if (session == 3) break;
    // The broker's own layer writes nothing more once it stopped reading: the phone's commands come
    // as frames written beneath it.
    broker.stall_desktop();
    broker.send_raw_to_desktop(command_frame(
        "read-" + std::to_string(session), {{"type", "read_files"}, {"workspaceRootPath", project}, {"path", "big.txt"}}));
    const std::string note = "note-" + std::to_string(session) + ".txt";
    broker.send_raw_to_desktop(command_frame(
        "put-" + std::to_string(session),
        {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", note}, {"content", "kept"}}));
    const auto failure = next_failure(*host);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ((*failure)["error"], "Broker stopped reading: the other side took nothing of a send for 2 seconds.");
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(std::filesystem::path(project) / note); }, 20s));
    EXPECT_EQ(testing::read_text(std::filesystem::path(project) / note), "kept");
  }
  EXPECT_TRUE(testing::eventually(
      [&] { return answer_value(host->call("gateway_get_state"))["status"] == "online"; }, 20s));
  const Json read = broker.command({{"type", "read_files"}, {"workspaceRootPath", project}, {"path", "big.txt"}}, 120s);
  ASSERT_EQ(read["type"], "done") << read.dump().substr(0, 400);
  EXPECT_EQ(read.value("text", std::string()) == content, true) << read.dump().substr(0, 400);
}

TEST_F(GatewaySessionHostTest, CloseFramesSayTheBrokersReasonAndRefusalsWaitTheLongest) {
  // With the time scale 0.05 the first wait is 75 ms and the longest 1.5 s.
  struct Case {
    int code;
    std::string reason;
    std::string error;
    bool refused;
  };
  const std::string refused = " The broker refused this device; asking again every 30 seconds.";
  const Case cases[] = {
      {1000, "", "Broker closed connection: normal closure (code 1000).", false},
      {1001, "", "Broker closed connection: going away (code 1001).", false},
      {1012, "restarting", "Broker closed connection: restarting (code 1012).", false},
      {1008, "policy: bad secret", "Broker closed connection: policy: bad secret (code 1008)." + refused, true},
      {4001, "unauthorized device", "Broker closed connection: unauthorized device (code 4001)." + refused, true},
  };
  TestBroker broker;
  auto host = start_host(scaled_options("0.05"));
  enable(*host, broker.cli_url());
  std::size_t sessions = 1;
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(saw_status(*host, "online"));
    const auto closed_at = Clock::now();
    broker.close_desktop(c.code, c.reason);
    const auto failure = next_failure(*host);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ((*failure)["error"], c.error);
    ++sessions;
    ASSERT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() == sessions; }, 20s));
    const double waited = millis_between(closed_at, broker.desktop_received("hello").back().at);
    if (c.refused) {
      EXPECT_GE(waited, 1500 * 0.95);
    } else {
      EXPECT_LT(waited, 1500 * 0.6);  // a good session's end is retried after the first wait
    }
  }
}

TEST_F(GatewaySessionHostTest, AGoodSessionStartsTheReconnectWaitsAgain) {
  // With the time scale 0.05: waits of 75, 150, 300 and 600 ms while the broker is away; after the
  // good session that follows, 75 ms again rather than the 600 ms that comes fourth.
  TestBroker broker;
  broker.refuse_connections(true);
  auto host = start_host(scaled_options("0.05"));
  enable(*host, broker.cli_url());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(next_failure(*host).has_value()) << i;
  broker.refuse_connections(false);
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  ASSERT_TRUE(saw_status(*host, "online"));

  const auto dropped_at = Clock::now();
  broker.drop_desktop(false);
  const auto failure = next_failure(*host);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"], "Broker socket closed.");
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  EXPECT_LT(millis_between(dropped_at, broker.desktop_received("hello").back().at), 600 * 0.9);
}

TEST_F(GatewaySessionHostTest, AFailedAttemptIsTheStatusUntilASessionComesOnline) {
  // A broker that answers the upgrade with 503: every status after the attempt says why.
  TestBroker broker(TestBrokerOptions{.desktop_upgrade_status = 503});
  auto host = start_host(scaled_options("0.05"));
  enable(*host, broker.cli_url());
  const std::string error = "Broker connection failed: WebSocket handshake with " + broker.cli_url() +
                            " failed: the server answered 503 Service Unavailable";
  const auto failure = next_failure(*host);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"], error);
  ASSERT_TRUE(saw_status(*host, "waiting"));
  for (const auto& event : host->events()) {
    const Json& payload = event["payload"];
    if (event["event"] != "gateway://status-changed") continue;
    EXPECT_TRUE(is_status_change(payload)) << event;
    if (payload["status"] == "error" || payload["status"] == "waiting") {
      EXPECT_EQ(payload["error"], error) << event;
    }
  }
  const Json state = answer_value(host->call("gateway_get_state"));
  EXPECT_TRUE(state["status"] == "waiting" || state["status"] == "error") << state;
  EXPECT_EQ(state["error"], error);
  EXPECT_EQ(broker.desktop_connections(), 0);
  EXPECT_GE(broker.refused_upgrades(), 1);

  // Disabling forgets it.
  answer_value(host->call("gateway_set_enabled", Json{{"enabled", false}}));
  EXPECT_TRUE(answer_value(host->call("gateway_get_state"))["error"].is_null());
}

TEST_F(GatewaySessionHostTest, PresenceQueuedBetweenSessionsFollowsTheNextHello) {
  TestBroker broker;
  auto host = start_host();  // the first wait is 1.5 s
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  broker.drop_desktop(false);
  const auto failure = next_failure(*host);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"], "Broker socket closed.");
  EXPECT_TRUE(answer_value(host->call("gateway_send_presence", Json{{"payload", {{"screen", "chat"}}}})).is_null());

  ASSERT_TRUE(broker.wait_for_desktop(20s));
  ASSERT_TRUE(broker.next_desktop_message("presence", 20s).has_value());
  broker.drop_desktop(true);
  const auto closed = next_failure(*host);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ((*closed)["error"], "Broker closed connection: normal closure (code 1000).");

  const auto all = broker.desktop_messages("");
  std::vector<std::string> types;
  for (const auto& message : all) types.push_back(message["type"].get<std::string>());
  const auto second_hello = std::find(std::find(types.begin(), types.end(), "hello") + 1, types.end(), "hello");
  ASSERT_NE(second_hello, types.end());
  const auto presence = std::find(types.begin(), types.end(), "presence");
  EXPECT_GT(presence, second_hello);
  const Json& sent = all[static_cast<std::size_t>(presence - types.begin())];
  EXPECT_EQ(sent["event"], "presence");
  EXPECT_EQ(sent["tunnelId"], "tunnel-1");
  EXPECT_EQ(sent["payload"], Json({{"screen", "chat"}}));
}

TEST_F(GatewaySessionHostTest, EnablingAgainReplacesTheSession) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  enable(*host, broker.cli_url());
  EXPECT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() == 2; }, 20s));
  EXPECT_TRUE(testing::eventually([&] { return broker.desktop_close_frames() == 1; }, 20s));
  EXPECT_TRUE(testing::eventually(
      [&] { return answer_value(host->call("gateway_get_state"))["status"] == "online"; }, 20s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(broker.desktop_connections(), 2);
  EXPECT_EQ(answer_value(host->call("gateway_get_state"))["status"], "online");
}

TEST_F(GatewaySessionHostTest, EveryCommandIsAnswered) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  const Json answer = broker.command(Json{{"type", "no_such_command"}}, 20s);
  EXPECT_EQ(answer["type"], "error") << answer;
  const auto executed = host->next_event("gateway://command-executed");
  ASSERT_TRUE(executed.has_value());
  EXPECT_EQ((*executed)["payload"]["type"], "no_such_command");

  broker.send_command(Json{{"type", "no_such_command"}}, std::nullopt, false);
  ASSERT_TRUE(testing::eventually([&] { return broker.desktop_messages("response").size() == 2; }, 20s));
  const Json response = broker.desktop_messages("response").at(1);
  EXPECT_EQ(response["messageId"], "");
  EXPECT_TRUE(response["clientId"].is_null());
  EXPECT_EQ(response["tunnelId"], "tunnel-1");
}

TEST_F(GatewaySessionHostTest, AFrameOverTheLimitEndsTheSessionUnreadWhileALargeCommandStillPasses) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  const std::string project = project_folder("big");
  answer_value(host->call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  ASSERT_TRUE(saw_status(*host, "online"));

  // A phone's 20 MiB file arrives whole, in one frame.
  std::string content;
  content.reserve(std::size_t{20} << 20);
  while (content.size() < (std::size_t{20} << 20)) content += "const line = 'a fairly ordinary line of code';\n";
  const Json written = broker.command(
      {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", "big.txt"}, {"content", content}}, 120s);
  ASSERT_EQ(written["type"], "done") << written.dump().substr(0, 400);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(project) / "big.txt"), content.size());

  // A text frame whose header announces 200 MiB, and only the first bytes of its body: the desktop
  // closes with 1009 at once, without waiting for the rest.
  const std::uint64_t announced = std::uint64_t{200} << 20;
  std::string frame = {static_cast<char>(0x81), static_cast<char>(127)};
  for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((announced >> shift) & 0xff));
  frame += R"({"type":"command","payload":{"type":"file_put","content":")";
  broker.send_raw_to_desktop(frame);
  EXPECT_EQ(broker.next_desktop_close_code(20s), std::optional<int>(1009));
  const auto failure = next_failure(*host);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"], "Broker read failed: message too big (the limit is 96 MiB)");
  // The next session starts as after any other failure.
  EXPECT_TRUE(testing::eventually([&] { return broker.desktop_messages("hello").size() == 2; }, 20s));
}

// A broker may send a command of many MiB as one frame rather than in fragments: each is taken
// whole, up to the limit.
TEST_F(GatewaySessionHostTest, ALargeCommandInASingleFrameIsTakenWhole) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  const std::string project = project_folder("single");
  answer_value(host->call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  ASSERT_TRUE(saw_status(*host, "online"));

  for (const std::size_t mib : {std::size_t{9}, std::size_t{15}, std::size_t{40}}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    std::string content;
    content.reserve(mib << 20);
    // Text of every width UTF-8 has, so that characters straddle the pieces the frame is read in.
    while (content.size() < (mib << 20)) content += "const ligne = 'une ligne tr\u00e8s ordinaire \u2713 \U0001F600';\n";
    const std::string id = "single-frame-" + std::to_string(mib);
    const std::string file = "big-" + std::to_string(mib) + ".txt";
    const Json envelope = {{"type", "command"},
                           {"message_id", id},
                           {"client_id", "phone"},
                           {"payload",
                            {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", file}, {"content", content}}}};
    broker.send_one_frame_to_desktop(envelope);
    const std::optional<Json> written = broker.wait_result(id, 120s);
    ASSERT_TRUE(written.has_value()) << "no answer; the session ended with "
                                     << broker.next_desktop_close_code(1s).value_or(0);
    ASSERT_EQ((*written)["type"], "done") << written->dump().substr(0, 400);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(project) / file), content.size());
  }
  EXPECT_EQ(broker.desktop_messages("hello").size(), 1u);
}

// A single frame of tens of MiB that reaches the desktop in many odd-sized pieces with pauses between
// them (a slow or loaded link), while the desktop's heartbeats and their WebSocket pings go out and
// the broker answers them, and the broker's own messages queue behind the frame: each is taken whole
// (never refused as text that is not UTF-8), answered, and the session carries on to the next.
TEST_F(GatewaySessionHostTest, ASingleFrameThatComesInManySmallPiecesIsTakenWhole) {
  TestBroker broker;
  auto host = start_host(scaled_options("0.01"));
  const std::string project = project_folder("pieces");
  answer_value(host->call("vantor_desk_open_folder", Json{{"request", {{"folder", project}}}}));
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  ASSERT_TRUE(saw_status(*host, "online"));
  struct Case {
    std::size_t mib;
    const char* line;
  };
  for (const Case& c : {Case{12, "plain ascii line of a large file, nothing else 0123456789\n"},
                        Case{33, "plain ascii line of a large file, nothing else 0123456789\n"},
                        Case{9, "const ligne = 'une ligne tr\u00e8s ordinaire \u2713 \U0001F600';\n"}}) {
    SCOPED_TRACE(std::to_string(c.mib) + " MiB");
    std::string content;
    content.reserve(c.mib << 20);
    while (content.size() < (c.mib << 20)) content += c.line;
    const std::string file = "pieces-" + std::to_string(c.mib) + ".txt";
    const Json envelope = {{"type", "command"},
                           {"message_id", file},
                           {"client_id", "phone"},
                           {"v", 1},
                           {"createdAt", 1},
                           {"payload",
                            {{"type", "file_put"}, {"workspaceRootPath", project}, {"path", file}, {"content", content}}}};
    const std::string payload = envelope.dump();
    std::string frame = "\x81\x7f";
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xff);
    frame += payload;
    const std::size_t heartbeats_before = broker.desktop_messages("ping").size();
    const std::size_t pongs_before = broker.desktop_messages("pong").size();
    broker.send_raw_to_desktop(frame, testing::RawPieces{{48 << 10, 1, 4093, 3, 65537, 7, 100003}, 1ms});
    // The broker's own message waits behind the frame and is answered after it.
    broker.send_to_desktop(Json{{"type", "ping"}});
    const std::optional<Json> written = broker.wait_result(file, 60s);
    ASSERT_TRUE(written.has_value()) << "no answer; the session ended with "
                                     << broker.next_desktop_close_code(1s).value_or(0);
    EXPECT_EQ((*written)["type"], "done") << written->dump().substr(0, 400);
    EXPECT_TRUE(testing::read_text(std::filesystem::path(project) / file) == content);
    EXPECT_TRUE(testing::eventually([&] { return broker.desktop_messages("pong").size() > pongs_before; }, 20s));
    // Heartbeats went out while the frame came in.
    EXPECT_GT(broker.desktop_messages("ping").size(), heartbeats_before);
  }
  EXPECT_EQ(broker.desktop_messages("hello").size(), 1u);
}

TEST_F(GatewaySessionHostTest, SecureBrokersAreReachedOnlyWithATrustedCertificate) {
  std::filesystem::create_directories(root() / "broker-tls");
  TestBroker broker(TestBrokerOptions{.tls = true, .tls_folder = root() / "broker-tls"});
  ASSERT_EQ(broker.cli_url().rfind("wss://", 0), 0u);

  TestHostOptions untrusting = scaled_options("0.01");
  untrusting.env["SSL_CERT_FILE"] = std::nullopt;
  untrusting.env["SSL_CERT_DIR"] = std::nullopt;
  auto stranger = start_host(untrusting);
  enable(*stranger, broker.cli_url());
  const auto failure = next_failure(*stranger);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ((*failure)["error"].get<std::string>().rfind("Broker connection failed: ", 0), 0u) << (*failure)["error"];
  answer_value(stranger->call("gateway_set_enabled", Json{{"enabled", false}}));
  EXPECT_TRUE(broker.desktop_messages("").empty());  // the secrets never left
  stranger->close_and_wait();  // one instance at a time

  TestHostOptions trusting = scaled_options("0.01");
  trusting.env["SSL_CERT_FILE"] = broker.ca_file().string();
  auto host = start_host(trusting);
  enable(*host, broker.cli_url());
  ASSERT_TRUE(broker.wait_for_desktop(20s));
  EXPECT_EQ(broker.desktop_messages("hello").at(0)["deviceSecret"], "device-secret");
  EXPECT_TRUE(saw_status(*host, "online"));
}

}  // namespace
}  // namespace quorvex::gateway
