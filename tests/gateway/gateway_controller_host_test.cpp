// The window's Remote Control commands through the headless test host: enabling refused without a
// usable config, the disabled state, the windows' session credentials and the listed projects.
#include <gtest/gtest.h>

#include "testing/host_test.h"

namespace quorvex::gateway {
namespace {

using testing::answer_error;
using testing::answer_value;

Json config_for(const std::string& broker_url, const std::string& tunnel_id = "tunnel-1") {
  return Json{{"tunnelId", tunnel_id}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
              {"brokerUrl", broker_url},  {"brokerSecret", nullptr}, {"platform", "linux"}};
}

const Json kDisabledState = Json::parse(R"({"enabled":false,"status":"disabled","tunnelId":null,"error":null})");

class GatewayControllerHostTest : public testing::HostTest {};

TEST_F(GatewayControllerHostTest, EnablingWithoutAUsableConfigChangesNothing) {
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {Json{{"enabled", true}, {"config", nullptr}}, "Gateway config is required when enabling remote control."},
      {Json{{"enabled", true}}, "Gateway config is required when enabling remote control."},
      {Json{{"enabled", true}, {"config", config_for("ws://127.0.0.1:9/", "   ")}},
       "Gateway tunnelId is required when enabling remote control."},
      {Json{{"enabled", true}, {"config", config_for("ws://broker.example.com/v1/tunnel/cli")}},
       "Remote Control sends its secrets to a broker only over wss://; plain ws:// is allowed only to this machine."},
      {Json{{"enabled", true}, {"config", config_for("http://127.0.0.1:9/")}},
       "The Remote Control broker address must start with ws:// or wss://."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_error(host().call("gateway_set_enabled", c.args)), c.error) << c.args.dump();
    EXPECT_EQ(answer_value(host().call("gateway_get_state")), kDisabledState);
  }
  EXPECT_EQ(answer_error(host().call("gateway_send_presence", Json{{"payload", {{"online", true}}}})),
            "Gateway broker worker is not running.");
}

TEST_F(GatewayControllerHostTest, DisablingWhileDisabledAnswersTheDisabledStateAndSaysSo) {
  auto [answer, events] = call_with_events(host(), "gateway_set_enabled", Json{{"enabled", false}});
  EXPECT_EQ(answer_value(answer), kDisabledState);
  const auto event = host().next_event("gateway://status-changed");
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ((*event)["payload"], Json({{"status", "disabled"}}));
}

TEST_F(GatewayControllerHostTest, CredentialsAreLentOnlyToTheirOwnWindow) {
  auto set = [&](const Json& label, const Json& credentials) {
    Json args{{"credentials", credentials}};
    if (!label.is_null()) args["windowLabel"] = label;
    EXPECT_TRUE(answer_value(host().call("gateway_set_session_credentials", args)).is_null());
  };
  auto get = [&](const Json& label) {
    Json args = Json::object();
    if (!label.is_null()) args["windowLabel"] = label;
    return answer_value(host().call("gateway_get_session_credentials", args));
  };
  // Lent as the page's settings write them: every key, a setting the window has none of as null.
  const auto lent = [](const char* key) {
    return Json{{"provider", "openrouter"}, {"openRouterApiKey", key}, {"model", "vendor/large"},
                {"modelContextLength", nullptr}, {"maxContextTokens", 64000}, {"customProvider", nullptr},
                {"customProviders", Json::array()}, {"sttProvider", "openai/whisper-1"}, {"webSearch", true},
                {"ttsEnabled", false}, {"ttsAutoPlay", false}, {"ttsProvider", nullptr}, {"ttsVoice", nullptr}};
  };
  const Json main_key = lent("main-key");
  const Json side_key = lent("side-key");

  set("  ", main_key);  // a blank label is the main window's
  EXPECT_EQ(get(nullptr), main_key);
  EXPECT_EQ(get(" main "), main_key);
  EXPECT_TRUE(get("coding-2").is_null());  // never another window's

  set("coding-2", side_key);
  EXPECT_EQ(get("coding-2"), side_key);
  set("main", nullptr);  // null removes
  EXPECT_TRUE(get("main").is_null());
  EXPECT_TRUE(get("coding-3").is_null());  // a single entry is not lent to others either

  set("main", main_key);
  EXPECT_EQ(answer_value(host().call("gateway_set_enabled", Json{{"enabled", false}})), kDisabledState);
  EXPECT_TRUE(get("main").is_null());  // disabling forgets every window's credentials
  EXPECT_TRUE(get("coding-2").is_null());
}

TEST_F(GatewayControllerHostTest, CredentialsOfAnotherShapeAreRefusedAndLeaveTheLentOnesKept) {
  const Json lent{{"provider", "openrouter"}, {"openRouterApiKey", "sk-or-v1-lent"}, {"model", "vendor/large"}};
  EXPECT_TRUE(answer_value(host().call("gateway_set_session_credentials", Json{{"credentials", lent}})).is_null());
  // What the window did not say is answered as none.
  const Json kept = answer_value(host().call("gateway_get_session_credentials", Json::object()));
  EXPECT_EQ(kept.value("openRouterApiKey", ""), "sk-or-v1-lent");
  EXPECT_EQ(kept["customProviders"], Json::array());
  EXPECT_TRUE(kept["ttsVoice"].is_null());
  EXPECT_EQ(kept["webSearch"], false);
  for (const Json& other : {Json{{"apiKey", "k"}}, Json{{"provider", "openrouter"}, {"model", 3}}}) {
    EXPECT_FALSE(answer_error(host().call("gateway_set_session_credentials", Json{{"credentials", other}})).empty())
        << other.dump();
  }
  EXPECT_EQ(answer_value(host().call("gateway_get_session_credentials", Json::object())), kept);
}

TEST_F(GatewayControllerHostTest, ListsEachChatWithAFolderOnce) {
  const std::string desk_folder = project_folder("desk-app");
  const std::string side_folder = project_folder("side-lib");
  for (const auto& [chat, folder] : {std::pair{"desk-chat", desk_folder}, std::pair{"side-chat", side_folder}}) {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder}}}}));
  }
  answer_value(host().call("vantor_chat_lane_set_desk", Json{{"request", {{"chatId", "desk-chat"}}}}));
  for (const char* side : {"side-chat", "desk-chat", "unbound-side"}) {
    host().call("vantor_chat_lane_seat_side", Json{{"request", {{"chatId", side}}}});
  }

  const Json listed = answer_value(host().call("gateway_list_projects"));
  ASSERT_TRUE(listed.is_array()) << listed.dump();
  Json expected = Json::array();
  expected.push_back(Json{{"id", "desk-chat"}, {"chatId", "desk-chat"}, {"windowLabel", "main"}, {"name", "desk-app"},
                          {"path", desk_folder}, {"kind", "desk"}, {"active", true}, {"running", false},
                          {"updatedAt", 0.0}});
  expected.push_back(Json{{"id", "side-chat"}, {"chatId", "side-chat"}, {"windowLabel", "main"}, {"name", "side-lib"},
                          {"path", side_folder}, {"kind", "side"}, {"active", false}, {"running", false},
                          {"updatedAt", 0.0}});
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace quorvex::gateway
