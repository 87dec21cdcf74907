// The host-turn commands as a window calls them, through the headless test host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/core/host_turn_kill.h"
#include "records/record_json.h"
#include "testing/host_test.h"
#include "testing/local_llm_provider.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::answer_value;

constexpr const char* kSecretKey = "sk-or-v1-0123456789abcdef0123456789abcdef";

class HostTurnCommands : public testing::HostTest {
 protected:
  Json start_request(const std::string& thread, const Json& text) {
    return Json{{"request", {{"threadId", thread}, {"text", text}, {"workspaceRoot", project_folder("shop")}}}};
  }
};

TEST_F(HostTurnCommands, StartPreparesTheTurnAndAnswersStarted) {
  // The turn that starts waits on a provider that never answers, until it is stopped.
  quorvex::testing::LocalLlmProvider provider;
  provider.enqueue(quorvex::testing::ReplyScript().stall_before_head());
  Json request = start_request("chat-1", "  Tidy the imports  ");
  request["request"]["llm"] = {
      {"provider", "openrouter"}, {"apiKey", kSecretKey}, {"model", "test/model"}, {"endpoint", provider.base_url()}};
  request["request"]["wakeToolPrefs"] = {{"reriredaAuth", {{"idToken", "id-token-secret"}}}};
  auto [answer, events] = call_with_events(host(), "vantor_host_chat_turn_start", request);
  const Json value = answer_value(answer);
  EXPECT_EQ(value["ok"], true);
  EXPECT_EQ(value["status"], "started");
  EXPECT_EQ(value["threadId"], "chat-1");
  EXPECT_EQ(value["assistantText"], "");
  EXPECT_EQ(value["turnReceipt"], (Json{{"mutationReceipts", Json::array()}}));
  const std::string turn_id = value["turnId"].get<std::string>();
  EXPECT_TRUE(turn_id.starts_with("turn_")) << turn_id;
  EXPECT_EQ(answer->dump().find("\"error\""), std::string::npos);

  // The chat is now bound to the request's folder.
  const Json binding = answer_value(host().call("vantor_chat_lane_binding", {{"request", {{"chatId", "chat-1"}}}}));
  EXPECT_EQ(binding.dump().find(project_folder("shop")) != std::string::npos, true) << binding.dump();

  // Once its request is out, the running turn stops: the stop answers true and the window hears the
  // kill, then the seal.
  for (;;) {
    auto feed = host().next_event("vantor://host-turn-feed");
    ASSERT_TRUE(feed) << "the turn sent no request";
    if ((*feed)["payload"]["delta"]["kind"] == "attempt_start") break;
  }
  auto [stopped, stop_events] = call_with_events(host(), "vantor_host_chat_turn_stop",
                                                 {{"request", {{"threadId", " chat-1 "}, {"turnId", turn_id}}}});
  EXPECT_EQ(answer_value(stopped), true);
  EXPECT_NE(std::find(stop_events.begin(), stop_events.end(), "vantor://host-turn-kill"), stop_events.end());
  // The kill names the chat and the turn as the page's record of it does, and nothing else.
  for (const Json& line : host().events()) {
    if (line.value("event", "") != "vantor://host-turn-kill") continue;
    const Result<tools::ChatKill> kill = records::read_from_value<tools::ChatKill>(line["payload"]);
    ASSERT_TRUE(kill.ok()) << kill.error();
    EXPECT_EQ(records::to_json_value(*kill), line["payload"]);
    EXPECT_EQ(line["payload"]["chatIds"], Json::array({"chat-1"}));
    EXPECT_EQ(line["payload"]["turnId"], turn_id);
  }
  for (;;) {
    auto notify = host().next_event("vantor://host-turn-notify");
    ASSERT_TRUE(notify) << "the stopped turn was not sealed";
    if ((*notify)["payload"]["action"] != "seal_host_turn") continue;
    EXPECT_EQ((*notify)["payload"]["body"]["status"], "cancelled");
    break;
  }
  // With no running turn left the stop answers false and the window hears nothing.
  auto [again, again_events] = call_with_events(host(), "vantor_host_chat_turn_stop",
                                                {{"request", {{"threadId", "chat-1"}, {"turnId", turn_id}}}});
  EXPECT_EQ(answer_value(again), false);
  EXPECT_TRUE(again_events.empty());

  // Neither the key nor the sign-in token goes anywhere: not into an event, not to standard error.
  auto exit = host().close_and_wait();
  EXPECT_EQ(exit.exit_code, 0);
  for (const auto& event : host().events()) {
    EXPECT_EQ(event.dump().find(kSecretKey), std::string::npos) << event.dump();
    EXPECT_EQ(event.dump().find("id-token-secret"), std::string::npos) << event.dump();
  }
  EXPECT_EQ(exit.err.find(kSecretKey), std::string::npos);
  EXPECT_EQ(exit.err.find("id-token-secret"), std::string::npos);
}

TEST_F(HostTurnCommands, AStartedTurnHoldsItsChatWhenTheStartAnswers) {
  // Once the start answers, the chat is bound to its folder and its turn is running: a binding read or a
  // stop sent the moment the answer arrives sees the turn, on every chat.
  quorvex::testing::LocalLlmProvider provider;
  constexpr int kChats = 12;
  for (int i = 0; i < kChats; ++i) provider.enqueue(quorvex::testing::ReplyScript().stall_before_head());
  for (int i = 0; i < kChats; ++i) {
    const std::string chat = "held-" + std::to_string(i);
    SCOPED_TRACE(chat);
    Json request = start_request(chat, "Tidy the imports");
    request["request"]["llm"] = {
        {"provider", "openrouter"}, {"apiKey", kSecretKey}, {"model", "test/model"}, {"endpoint", provider.base_url()}};
    const Json started = answer_value(host().call("vantor_host_chat_turn_start", request));
    ASSERT_EQ(started["status"], "started");
    const Json binding = answer_value(host().call("vantor_chat_lane_binding", {{"request", {{"chatId", chat}}}}));
    EXPECT_NE(binding.dump().find(project_folder("shop")), std::string::npos) << binding.dump();
    const Json stopped = answer_value(host().call(
        "vantor_host_chat_turn_stop", {{"request", {{"threadId", chat}, {"turnId", started["turnId"]}}}}));
    EXPECT_EQ(stopped, true);
  }
}

TEST_F(HostTurnCommands, StartValidatesTheRequest) {
  struct Case {
    const char* name;
    Json request;
    std::string error;  // "" when the turn starts
  };
  const std::vector<Case> cases = {
      {"blank thread", start_request("   ", "hi"), "threadId is required."},
      {"blank text without images", start_request("c2", " \n "), "text is required."},
      {"null images count as none", [&] {
         Json r = start_request("c3", "");
         r["request"]["images"] = nullptr;
         return r;
       }(),
       "text is required."},
      {"images without text", [&] {
         Json r = start_request("c4", "");
         r["request"]["images"] = Json::array();
         return r;
       }(),
       ""},
      {"designer request without a model", start_request("c5", "  @designer a calm landing page"),
       "Designer takeover requires a selected model."},
      {"the designer word alone is a message", start_request("c6", "@designer   "), ""},
      {"a folder that does not exist", [&] {
         Json r = start_request("c7", "hi");
         r["request"]["workspaceRoot"] = root().string() + "/missing";
         return r;
       }(),
       "Workspace folder does not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = host().call("vantor_host_chat_turn_start", c.request);
    ASSERT_TRUE(answer);
    if (c.error.empty()) {
      EXPECT_EQ(answer_value(answer)["status"], "started");
    } else {
      EXPECT_EQ(answer_error(answer), c.error);
    }
  }
}

TEST_F(HostTurnCommands, SmallCommandsAnswerAsTheWindowExpects) {
  struct Case {
    const char* command;
    Json args;
    std::optional<std::string> error;  // none: answers null
  };
  const std::vector<Case> cases = {
      {"vantor_host_provider_set", {{"llm", {{"provider", "openrouter"}, {"apiKey", "k"}, {"model", "m"}}}}, {}},
      {"vantor_host_provider_set", Json::object(), {}},
      {"vantor_house_tool_seating_set", {{"request", {{"snippets", false}}}}, {}},
      {"vantor_host_turn_ready", {{"request", {{"ready", true}, {"workspaceRoot", "  "}}}}, {}},
      {"vantor_host_turn_ready", {{"request", {{"ready", false}, {"workspaceRoot", ""}}}}, {}},
      {"vantor_roduzazed_coding_ready", {{"request", {{"ready", true}, {"workspaceRoot", "/w"}}}}, {}},
      {"vantor_host_turn_reply", {{"request", {{"requestId", " r-1 "}, {"payload", nullptr}}}},
       "No pending host turn request `r-1`."},
      {"vantor_roduzazed_coding_reply", {{"request", {{"requestId", "  "}, {"payload", {{"ok", true}}}}}},
       "requestId is required."},
      {"vantor_host_chat_turn_stop", {{"request", {{"threadId", " "}}}}, "threadId is required."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto [answer, events] = call_with_events(host(), c.command, c.args);
    ASSERT_TRUE(answer);
    if (c.error) {
      EXPECT_EQ(answer_error(answer), *c.error);
    } else {
      EXPECT_TRUE(answer_value(answer).is_null()) << answer->dump();
    }
    EXPECT_TRUE(events.empty());
  }
}

}  // namespace
}  // namespace quorvex::commands
