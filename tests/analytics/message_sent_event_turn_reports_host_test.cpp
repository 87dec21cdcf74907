// A window's chat turn start reports to the maker's services the settings name: one sent-message
// event per user message (which install, version and platform, whether the turn had a key; never
// the key), and, for a signed-in user, the referral report with the sign-in token.

#include <gtest/gtest.h>

#include <string>

#include "support/json.h"
#include "testing/eventually.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"

namespace quorvex::analytics {
namespace {

using testing::answer_value;

constexpr const char* kEventPath = "/api/analytics/event";
constexpr const char* kReferralPath = "/api/desktop/referral-qualify";
constexpr const char* kSignInToken = "sign-in-token-abcdef";

class TurnReportsHost : public testing::HostTurnTest {
 protected:
  TurnReportsHost() {
    maker_.route("POST", kEventPath, [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
      out.respond(204, "");
    });
    maker_.route("POST", kReferralPath, [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
      out.respond(401, "");
    });
  }
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_ANALYTICS_URL"] = maker_.base_url();
    options.env["QUORVEX_REFERRAL_URL"] = maker_.base_url() + "/";
    return options;
  }
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
    answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  // Runs one turn that says done.
  void run_turn(Json request) {
    provider_.enqueue(testing::text_reply("Done."));
    start(request);
    EXPECT_EQ(until_seal().seal["status"], "turn_complete") << host().stderr_text();
  }

  testing::LocalHttpServer maker_;
};

TEST_F(TurnReportsHost, EachMessageIsReportedWithoutItsKeyAndASignedInTurnQualifiesTheReferral) {
  Json signed_in = start_request("chat-1", "Say done.");
  signed_in["request"]["wakeToolPrefs"] = Json{{"reriredaAuth", {{"idToken", std::string(" ") + kSignInToken + " "}}}};
  run_turn(signed_in);
  ASSERT_TRUE(testing::eventually([&] { return maker_.request_count(kEventPath) == 1 && maker_.request_count(kReferralPath) == 1; }));

  const Json install_id = answer_value(host().call("vantor_desktop_install_id", Json::object()));
  const testing::RecordedRequest event = maker_.requests().at(0).path == kEventPath ? maker_.requests().at(0)
                                                                                      : maker_.requests().at(1);
  const Json body = Json::parse(event.body);
  EXPECT_EQ(body["eventType"], "desktop_message_sent");
  EXPECT_EQ(body["identity"]["desktopInstallId"], install_id);
  EXPECT_EQ(body["identity"]["activeKeyHash"], nullptr);
  EXPECT_EQ(body["identity"]["hasOpenRouterKey"], true);
  EXPECT_EQ(body["app"]["desktopVersion"], QUORVEX_VERSION);
  EXPECT_EQ(event.body.find(testing::kTurnKey), std::string::npos);
  EXPECT_EQ(event.body.find(kSignInToken), std::string::npos);

  const testing::RecordedRequest referral = maker_.requests().at(0).path == kReferralPath ? maker_.requests().at(0)
                                                                                          : maker_.requests().at(1);
  EXPECT_EQ(referral.header("authorization"), std::string("Bearer ") + kSignInToken);
  EXPECT_EQ(Json::parse(referral.body), (Json{{"desktopInstallId", install_id}, {"idToken", kSignInToken}}));
  EXPECT_EQ(referral.body.find(testing::kTurnKey), std::string::npos);
  EXPECT_TRUE(testing::eventually([&] {
    return host().stderr_text().find("[desktop-install] referral qualify failed: 401 Unauthorized: \n") !=
           std::string::npos;
  })) << host().stderr_text();
  EXPECT_EQ(host().stderr_text().find(kSignInToken), std::string::npos);

  // A turn without a sign-in token, and without a key: only the event.
  Json keyless = start_request("chat-1", "Once more.");
  keyless["request"]["llm"].erase("apiKey");
  keyless["request"]["wakeToolPrefs"] = Json{{"reriredaAuth", {{"idToken", "  "}}}};
  run_turn(keyless);
  ASSERT_TRUE(testing::eventually([&] { return maker_.request_count(kEventPath) == 2; }));
  EXPECT_EQ(Json::parse(maker_.requests().back().body)["identity"]["hasOpenRouterKey"], false);
  EXPECT_EQ(maker_.request_count(kReferralPath), 1u);
}

}  // namespace
}  // namespace quorvex::analytics
