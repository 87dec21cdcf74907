// A chat turn's start posts the usage ping to the endpoint the settings name: the install id, the
// version and the platform, and nothing of the user's (no key, no fingerprint of one, no folder).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "analytics/usage_ping.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"

namespace quorvex::analytics {
namespace {

using testing::answer_value;

class UsagePingHost : public testing::HostTurnTest {
 protected:
  UsagePingHost() {
    pings_.route("POST", "/ping", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
      out.respond(204, "");
    });
  }
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_USAGE_PING_URL"] = pings_.url("/ping");
    return options;
  }
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
    answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  // Waits (bounded) until `count` pings have arrived; whether they had.
  bool wait_for_pings(std::size_t count) const {
    for (int i = 0; i < 1000 && pings_.request_count("/ping") < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pings_.request_count("/ping") >= count;
  }

  testing::LocalHttpServer pings_;
};

TEST_F(UsagePingHost, EachTurnStartPostsTheInstallVersionAndPlatformOnly) {
  provider_.enqueue(testing::text_reply("Done."));
  start("chat-1", "Say done.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  ASSERT_TRUE(wait_for_pings(1));

  const testing::RecordedRequest ping = pings_.requests().front();
  EXPECT_EQ(ping.header("Content-Type"), "application/json");
  const Json body = Json::parse(ping.body);
  const Json install_id = answer_value(host().call("vantor_desktop_install_id", Json::object()));
  EXPECT_EQ(body, (Json{{"installId", install_id}, {"version", QUORVEX_VERSION}, {"platform", "linux"}}));
  EXPECT_EQ(ping.body.find(testing::kTurnKey), std::string::npos);

  provider_.enqueue(testing::text_reply("Again."));
  start("chat-1", "Once more.");
  until_seal();
  EXPECT_TRUE(wait_for_pings(2));
}

TEST(UsagePingBody, LeavesOutAnInstallIdItCouldNotRead) {
  EXPECT_EQ(usage_ping_body(UsagePing{std::nullopt, "1.2.3"}), R"({"version":"1.2.3","platform":"linux"})");
  EXPECT_FALSE(UsagePingSender(std::string("  "), "1.2.3", nullptr).enabled());
}

}  // namespace
}  // namespace quorvex::analytics
