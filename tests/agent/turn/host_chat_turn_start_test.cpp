#include "agent/turn/host_chat_turn_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "testing/headless_test_app.h"
#include "testing/temp_data_home.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/host_turn_events.h"
#include "agent/turn/host_turn_launcher.h"

namespace quorvex::turn {
namespace {

class HostChatTurnStartTest : public ::testing::Test {
 protected:
  HostChatTurnStartTest() : lanes_(persisted(), home_.app_paths()) {
    lanes_.lanes().desks.lock_or_fatal()->insert_or_assign("main", "desk-chat");
  }
  static lanes::PersistedLanes persisted() {
    lanes::PersistedLanes out;
    out.seated_side["main"] = {"side-chat"};
    return out;
  }
  HostTurnStartServices services() { return HostTurnStartServices{lanes_, dispatch_, &seat_, std::nullopt, {}}; }
  static records::HostChatTurnStartRequest request(std::string thread, std::string text) {
    records::HostChatTurnStartRequest out;
    out.thread_id = std::move(thread);
    out.text = std::move(text);
    return out;
  }

  testing::TempDataHome home_;
  lanes::ChatLaneHost lanes_;
  HostTurnDispatch dispatch_{new_host_turn_dispatch()};
  HostProviderSeat seat_;
};

TEST_F(HostChatTurnStartTest, LaneChatWindowAndReadiness) {
  struct Case {
    const char* name;
    std::string thread;
    std::string mode;
    std::string lane_chat;
  };
  const std::vector<Case> cases = {
      {"a seated side chat runs in itself", " side-chat ", "", "side-chat"},
      {"any other chat runs in the desk chat", "tab-7", "human", "desk-chat"},
      {"a Roduzazed turn keeps its chat", "job-thread", "  RODUZAZED ", "job-thread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto given = request(c.thread, "go");
    given.mode = c.mode;
    auto start = start_host_chat_turn(services(), " main ", given);
    ASSERT_TRUE(start.ok()) << start.error();
    EXPECT_EQ(start->chat_id, c.lane_chat);
    EXPECT_EQ(start->window_label, "main");
    EXPECT_EQ(lookup_thread_window(dispatch_, c.lane_chat), "main");
    EXPECT_EQ(host_turn_ready_root(dispatch_, "main"), std::string(kNoWorkspaceMarker));
  }
  EXPECT_EQ(start_host_chat_turn(services(), "  ", request("c", "go")).error(), "windowLabel is required.");
}

TEST_F(HostChatTurnStartTest, FieldsOfThePreparedStart) {
  auto given = request("side-chat", "@designer\n  a calm page ");
  given.job_id = " job-1 ";
  given.turn_id = " turn-9 ";
  given.assistant_live_id = "  ";
  given.model_content = "  ";
  given.attached_paths = {" a.ts ", "  ", "b.ts"};
  given.wake_tool_prefs = Json::array({1});
  given.interrupt = true;
  ASSERT_TRUE(set_current_versions_deposit_for_chat(lanes_.lanes(), "side-chat", Json{{"entries", Json::array()}}).ok());
  auto start = start_host_chat_turn(services(), "main", given);
  ASSERT_TRUE(start.ok()) << start.error();
  EXPECT_TRUE(start->designer);
  EXPECT_EQ(start->text, "a calm page");
  EXPECT_EQ(start->job_id, "job-1");
  EXPECT_EQ(start->turn_id, "turn-9");
  EXPECT_EQ(start->assistant_live_id, "assistant_turn-9");
  EXPECT_EQ(start->model_content, std::nullopt);
  EXPECT_EQ(start->attached_paths, (std::vector<std::string>{"a.ts", "b.ts"}));
  EXPECT_EQ(start->wake_tool_prefs, std::nullopt);  // an array is dropped
  EXPECT_EQ(start->current_versions, (Json{{"entries", Json::array()}}));
  EXPECT_TRUE(start->interrupt);
  EXPECT_FALSE(start->llm);

  // Without a turn id a fresh one is minted, and the live id follows it.
  auto fresh = start_host_chat_turn(services(), "main", request("side-chat", "hi"));
  ASSERT_TRUE(fresh.ok());
  EXPECT_TRUE(fresh->turn_id.starts_with("turn_"));
  EXPECT_EQ(fresh->assistant_live_id, "assistant_" + fresh->turn_id);
}

TEST_F(HostChatTurnStartTest, SettingsOfTheRequestElseTheSeat) {
  records::HostTurnLlmOverlay seated;
  seated.provider = "openrouter";
  seated.api_key = "seat-key";
  seated.model = "seat/model";
  set_host_provider_seat(seat_, seated);

  auto given = request("side-chat", "hi");
  records::HostTurnLlmOverlay own;
  own.model = "local";
  own.endpoint = "http://127.0.0.1:1/v1";
  given.llm = own;
  auto start = start_host_chat_turn(services(), "main", given);
  ASSERT_TRUE(start.ok() && start->llm);
  EXPECT_EQ(start->llm->provider, "openai_compatible");

  own.endpoint.reset();  // OpenRouter without a key does not normalise: the seat stands in
  given.llm = own;
  start = start_host_chat_turn(services(), "main", given);
  ASSERT_TRUE(start.ok() && start->llm);
  EXPECT_EQ(start->llm->model, "seat/model");
}

TEST_F(HostChatTurnStartTest, OnlyTheCallerSaysTheStartIsLocal) {
  using records::stored::McpServerOrigin;
  auto remote = start_host_chat_turn(services(), "main", request("side-chat", "hi"));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote->origin, McpServerOrigin::kRemoteGateway) << "untrusted unless the caller says otherwise";
  auto local = start_host_chat_turn(services(), "main", request("side-chat", "hi"), McpServerOrigin::kLocalWindow);
  ASSERT_TRUE(local.ok()) << local.error();
  EXPECT_EQ(local->origin, McpServerOrigin::kLocalWindow);
}

TEST_F(HostChatTurnStartTest, OutsideReportsCarryNoSecret) {
  std::vector<std::string> reported;
  HostTurnStartServices with_reports = services();
  with_reports.reports.message_sent = [&] { reported.push_back("sent"); };
  with_reports.reports.qualify_referral = [&](const std::string& token) { reported.push_back("referral " + token); };
  auto given = request("side-chat", "hi");
  records::HostTurnLlmOverlay llm;
  llm.api_key = "sk-secret";
  given.llm = llm;
  given.wake_tool_prefs = Json{{"rerireda_auth", {{"id_token", " tok "}}}};
  ASSERT_TRUE(start_host_chat_turn(with_reports, "main", given).ok());
  given.mode = "roduzazed";
  ASSERT_TRUE(start_host_chat_turn(with_reports, "main", given).ok());
  EXPECT_EQ(reported, (std::vector<std::string>{"sent", "referral tok"}));
  // By default nothing is reported at all.
  EXPECT_TRUE(start_host_chat_turn(services(), "main", request("side-chat", "hi")).ok());
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(HostChatTurnStartTest, StoppingARunningTurnKillsItInItsWindow) {
  testing::HeadlessTestApp app;
  std::vector<Json> mirrored;
  set_host_turn_bus_mirror(dispatch_, [&](const std::string& action, const Json& body) {
    mirrored.push_back(Json{{"action", action}, {"body", body}});
  });
  bind_thread_window(dispatch_, "chat-1", "main");
  const HostTurnWindows to{app.ports(), app.ports(), dispatch_};
  records::HostChatTurnStopRequest stop{" chat-1 ", std::string(" t-1 ")};
  EXPECT_EQ(*stop_host_chat_turn(lanes_, to, stop), false);
  EXPECT_TRUE(mirrored.empty()) << "nothing running: no kill";
  auto live = lanes::register_live_generation(lanes_.lanes(), "chat-1", std::nullopt);
  ASSERT_TRUE(live.ok());
  EXPECT_EQ(*stop_host_chat_turn(lanes_, to, stop), true);
  EXPECT_TRUE(live->token.is_cancelled());
  EXPECT_FALSE(lanes::is_lane_generating(lanes_.lanes(), "chat-1"));
  EXPECT_EQ(mirrored, (std::vector<Json>{Json{{"action", "host_turn_kill"},
                                              {"body",
                                               {{"chatIds", {"chat-1"}},
                                                {"threadIds", {"chat-1"}},
                                                {"turnId", "t-1"},
                                                {"turn_id", "t-1"}}}}}));
  EXPECT_EQ(stop_host_chat_turn(lanes_, to, records::HostChatTurnStopRequest{" ", std::nullopt}).error(),
            "threadId is required.");
}

TEST(HostTurnLauncherTest, KeepsStartsUntilALaunchIsInstalled) {
  HostTurnLauncher launcher;
  HostChatTurnStart first;
  first.chat_id = "c";
  first.turn_id = "t1";
  launcher.launch(first);
  first.turn_id = "t2";
  launcher.launch(first);
  auto kept = launcher.take_kept("c");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->turn_id, "t2");
  EXPECT_FALSE(launcher.take_kept("c"));
  std::vector<std::string> launched;
  launcher.install([&](HostChatTurnStart start) { launched.push_back(start.turn_id); });
  launcher.launch(first);
  EXPECT_EQ(launched, (std::vector<std::string>{"t2"}));
  EXPECT_FALSE(launcher.take_kept("c"));
}

}  // namespace
}  // namespace quorvex::turn
