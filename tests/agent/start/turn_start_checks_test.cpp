#include "agent/start/turn_start_checks.h"
#include "agent/start/turn_starter.h"
#include "agent/launch/mcp_origin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/host_turn_events.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/turn/host_llm_settings.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "records/record_json.h"
#include "records/turn_policy.h"
#include "registry/window_routing.h"
#include "testing/headless_test_app.h"
#include "testing/temp_data_home.h"

namespace quorvex::start {
namespace {

class TurnStartChecksTest : public ::testing::Test {
 protected:
  TurnStartChecksTest() : lanes_(persisted(), home_.app_paths()) {
    lanes_.lanes().desks.lock_or_fatal()->insert_or_assign("main", "desk-chat");
  }
  static lanes::PersistedLanes persisted() {
    lanes::PersistedLanes out;
    out.seated_side["main"] = {"side-chat"};
    return out;
  }
  TurnStartServices services() { return TurnStartServices{lanes_, dispatch_, &seat_, std::nullopt, {}}; }
  Result<TurnLaunch> check(std::string_view label, const records::HostChatTurnStartRequest& given,
                           records::TurnOrigin origin = records::TurnOrigin::kWindow) {
    return check_turn_start(services(), label, given, policy_of_request(origin, given.mode));
  }
  static records::HostChatTurnStartRequest request(std::string thread, std::string text) {
    records::HostChatTurnStartRequest out;
    out.thread_id = std::move(thread);
    out.text = std::move(text);
    return out;
  }

  testing::TempDataHome home_;
  lanes::ChatLaneHost lanes_;
  turn::HostTurnDispatch dispatch_{turn::new_host_turn_dispatch()};
  turn::HostProviderSeat seat_;
};

TEST_F(TurnStartChecksTest, LaneChatWindowAndReadiness) {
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
    auto start = check(" main ", given);
    ASSERT_TRUE(start.ok()) << start.error();
    EXPECT_EQ(start->thread_id, c.lane_chat);
    EXPECT_EQ(start->window_label, std::string("main"));
    // The turn task binds the chat to its window and marks the window ready, not the check.
    EXPECT_EQ(registry::lookup_thread_window(dispatch_.routing(), c.lane_chat), std::nullopt);
    EXPECT_EQ(registry::host_turn_ready_root(dispatch_.routing(), "main"), std::nullopt);
  }
  EXPECT_EQ(check("  ", request("c", "go")).error(), "windowLabel is required.");
}

TEST_F(TurnStartChecksTest, TheFolderIsCheckedNotBound) {
  auto given = request("side-chat", "go");
  given.workspace_root = "/";
  EXPECT_EQ(check("main", given).error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
  const std::filesystem::path project = home_.path() / "project";
  std::filesystem::create_directories(project);
  given.workspace_root = " " + project.string() + " ";
  auto start = check("main", given);
  ASSERT_TRUE(start.ok()) << start.error();
  EXPECT_EQ(start->workspace_root, project.string());
  EXPECT_FALSE(lanes::binding_for_chat(lanes_.lanes(), "side-chat").has_value());
  EXPECT_EQ(registry::lookup_thread_window(dispatch_.routing(), "side-chat"), std::nullopt);
}

TEST_F(TurnStartChecksTest, FieldsOfThePreparedStart) {
  auto given = request("side-chat", "@designer\n  a calm page ");
  given.job_id = " job-1 ";
  given.turn_id = " turn-9 ";
  given.assistant_live_id = "  ";
  given.model_content = "  ";
  given.attached_paths = {" a.ts ", "  ", "b.ts"};
  given.wake_tool_prefs = Json::array({1});
  given.interrupt = true;
  ASSERT_TRUE(set_current_versions_deposit_for_chat(lanes_.lanes(), "side-chat",
                                                    tools::read_current_versions_deposit(Json{{"entries", Json::array()}}))
                  .ok());
  auto start = check("main", given);
  ASSERT_TRUE(start.ok()) << start.error();
  EXPECT_TRUE(start->designer);
  EXPECT_EQ(start->text, "a calm page");
  EXPECT_EQ(start->job_id, "job-1");
  EXPECT_EQ(start->turn_id, "turn-9");
  EXPECT_EQ(start->assistant_live_id, "assistant_turn-9");
  EXPECT_EQ(start->model_content, std::nullopt);
  EXPECT_EQ(start->attached_paths, (std::vector<std::string>{"a.ts", "b.ts"}));
  // An array reads as no preferences.
  EXPECT_FALSE(start->wake_tool_prefs.house_browser || start->wake_tool_prefs.rerireda_auth ||
               start->wake_tool_prefs.mcp_servers);
  // A window's own turn holds no deposit; the orchestrator's turn of the chat is handed the one it keeps.
  EXPECT_EQ(start->current_versions_deposit, std::nullopt);
  given.mode = "Roduzazed";
  auto driven = check("main", given);
  ASSERT_TRUE(driven.ok()) << driven.error();
  EXPECT_EQ(tools::write_current_versions_deposit(driven->current_versions_deposit), (Json{{"entries", Json::array()}}));
  EXPECT_TRUE(start->interrupt);
  EXPECT_FALSE(start->llm);

  // Without a turn id a fresh one is minted, and the live id follows it.
  auto fresh = check("main", request("side-chat", "hi"));
  ASSERT_TRUE(fresh.ok());
  EXPECT_TRUE(fresh->turn_id.starts_with("turn_"));
  EXPECT_EQ(fresh->assistant_live_id, "assistant_" + fresh->turn_id);
}

TEST_F(TurnStartChecksTest, SettingsOfTheRequestElseTheSeat) {
  records::HostTurnLlmOverlay seated;
  seated.provider = "openrouter";
  seated.api_key = "seat-key";
  seated.model = "seat/model";
  turn::set_host_provider_seat(seat_, seated);

  auto given = request("side-chat", "hi");
  records::HostTurnLlmOverlay own;
  own.model = "local";
  own.endpoint = "http://127.0.0.1:1/v1";
  given.llm = own;
  auto start = check("main", given);
  ASSERT_TRUE(start.ok() && start->llm);
  EXPECT_EQ(start->llm->provider, "openai_compatible");

  own.endpoint.reset();  // OpenRouter without a key does not normalise: the seat stands in
  given.llm = own;
  start = check("main", given);
  ASSERT_TRUE(start.ok() && start->llm);
  EXPECT_EQ(start->llm->model, "seat/model");
}

TEST_F(TurnStartChecksTest, TheCallerAndTheModeSetThePolicy) {
  using records::ApprovalAsker;
  using records::TurnDriver;
  using records::TurnOrigin;
  using records::stored::McpServerOrigin;
  struct Case {
    const char* name;
    TurnOrigin origin;
    std::string mode;
    TurnDriver driver;
    ApprovalAsker edit_approvals;
    bool build_check;
    McpServerOrigin mcp;
  };
  const std::vector<Case> cases = {
      {"the window's own turn", TurnOrigin::kWindow, "", TurnDriver::kUser, ApprovalAsker::kWindow, false,
       McpServerOrigin::kLocalWindow},
      {"the window's turn in the coding mode", TurnOrigin::kWindow, " Roduzazed ", TurnDriver::kOrchestrator,
       ApprovalAsker::kOrchestrator, true, McpServerOrigin::kLocalWindow},
      {"a gateway's turn", TurnOrigin::kGateway, "human", TurnDriver::kUser, ApprovalAsker::kWindow, false,
       McpServerOrigin::kRemoteGateway},
      {"a peer's turn in the coding mode", TurnOrigin::kPeer, "roduzazed", TurnDriver::kOrchestrator,
       ApprovalAsker::kOrchestrator, true, McpServerOrigin::kRemoteGateway},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto given = request("side-chat", "hi");
    given.mode = c.mode;
    // A request cannot say where it came from: only the caller's origin counts.
    auto start = check("main", given, c.origin);
    ASSERT_TRUE(start.ok()) << start.error();
    EXPECT_EQ(start->policy.origin, c.origin);
    EXPECT_EQ(start->policy.driver, c.driver);
    EXPECT_EQ(start->policy.edit_approvals, c.edit_approvals);
    EXPECT_EQ(start->policy.questions, ApprovalAsker::kWindow) << "only the orchestrator's own turns ask it";
    EXPECT_EQ(start->policy.build_check, c.build_check);
    EXPECT_EQ(start->policy.coding_slot, std::nullopt);
    EXPECT_EQ(start::mcp_origin(start->policy), c.mcp);
  }
}

TEST(TurnPolicyTest, TheOrchestratorsOwnTurnAsksItAndFillsItsSlot) {
  const records::TurnPolicy policy = records::orchestrator_turn_policy("  Backend ");
  EXPECT_EQ(policy.origin, records::TurnOrigin::kOrchestrator);
  EXPECT_EQ(policy.driver, records::TurnDriver::kOrchestrator);
  EXPECT_TRUE(policy.build_check);
  EXPECT_EQ(policy.edit_approvals, records::ApprovalAsker::kOrchestrator);
  EXPECT_EQ(policy.questions, records::ApprovalAsker::kOrchestrator);
  EXPECT_EQ(policy.coding_slot, std::string("backend"));
  EXPECT_EQ(start::mcp_origin(policy), records::stored::McpServerOrigin::kRemoteGateway);
  EXPECT_EQ(records::orchestrator_turn_policy("  ").coding_slot, std::nullopt);
  EXPECT_EQ(std::string(records::turn_mode_name(policy)), "roduzazed");
  EXPECT_EQ(std::string(records::turn_mode_name(records::window_turn_policy())), "human");
}

TEST_F(TurnStartChecksTest, OutsideReportsCarryNoSecret) {
  std::vector<std::string> reported;
  TurnStartServices with_reports = services();
  with_reports.reports.message_sent = [&](bool had_key) { reported.push_back(had_key ? "sent with key" : "sent"); };
  with_reports.reports.qualify_referral = [&](const std::string& token) { reported.push_back("referral " + token); };
  auto given = request("side-chat", "hi");
  records::HostTurnLlmOverlay llm;
  llm.api_key = "sk-secret";
  given.llm = llm;
  given.wake_tool_prefs = Json{{"rerireda_auth", {{"id_token", " tok "}}}};
  ASSERT_TRUE(check_turn_start(with_reports, "main", given, policy_of_request(records::TurnOrigin::kWindow, given.mode)).ok());
  given.mode = "roduzazed";
  ASSERT_TRUE(check_turn_start(with_reports, "main", given, policy_of_request(records::TurnOrigin::kWindow, given.mode)).ok());
  given.mode = "";
  given.llm->api_key = "  ";
  given.wake_tool_prefs = Json{{"reriredaAuth", {{"idToken", " "}}}};
  ASSERT_TRUE(check_turn_start(with_reports, "main", given, policy_of_request(records::TurnOrigin::kWindow, given.mode)).ok());
  EXPECT_EQ(reported, (std::vector<std::string>{"sent with key", "referral tok", "sent"}));
  // By default nothing is reported at all.
  EXPECT_TRUE(check("main", request("side-chat", "hi")).ok());
  EXPECT_EQ(reported.size(), 3u);
}

TEST_F(TurnStartChecksTest, StoppingARunningTurnKillsItInItsWindow) {
  testing::HeadlessTestApp app;
  std::vector<Json> mirrored;
  turn::set_host_turn_bus_mirror(dispatch_, [&](const std::string& action, const Json& body) {
    mirrored.push_back(Json{{"action", action}, {"body", body}});
  });
  registry::bind_thread_window(dispatch_.routing(), "chat-1", "main");
  const tools::HostTurnWindows to{app.ports(), app.ports(), dispatch_};
  records::HostChatTurnStopRequest stop{" chat-1 ", std::string(" t-1 ")};
  EXPECT_EQ(*TurnStarter::stop(lanes_, to, stop), false);
  EXPECT_TRUE(mirrored.empty()) << "nothing running: no kill";
  auto live = lanes::register_live_generation(lanes_.lanes(), "chat-1", std::nullopt);
  ASSERT_TRUE(live.ok());
  EXPECT_EQ(*TurnStarter::stop(lanes_, to, stop), true);
  EXPECT_TRUE(live->token.is_cancelled());
  EXPECT_FALSE(lanes::is_lane_generating(lanes_.lanes(), "chat-1"));
  EXPECT_EQ(mirrored, (std::vector<Json>{Json{{"action", "host_turn_kill"},
                                              {"body",
                                               {{"chatIds", {"chat-1"}},
                                                {"threadIds", {"chat-1"}},
                                                {"turnId", "t-1"},
                                                {"turn_id", "t-1"}}}}}));
  EXPECT_EQ(TurnStarter::stop(lanes_, to, records::HostChatTurnStopRequest{" ", std::nullopt}).error(),
            "threadId is required.");
}

TEST(StartedTurnAnswerTest, TheAnswerKeepsItsKeysInOrder) {
  TurnLaunch launch;
  launch.thread_id = "chat-1";
  launch.turn_id = "turn-\"1\"";
  EXPECT_EQ(records::write_json_text(started_turn_answer(launch)).value(),
            R"({"ok":true,"status":"started","threadId":"chat-1","turnId":"turn-\"1\"","assistantText":"",)"
            R"("turnReceipt":{"mutationReceipts":[]}})");
}

}  // namespace
}  // namespace quorvex::start
