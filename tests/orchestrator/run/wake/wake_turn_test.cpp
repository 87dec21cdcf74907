// Whole wake turns on the desktop's host backend: a real chat bound to a real project folder, the
// folder tree minted from it, the driver played by the local provider on 127.0.0.1 and the feed
// items as the job's window receives them.

#include "orchestrator/run/wake/wake_turn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "agent/core/agent_tool_host.h"
#include "agent/loop/state/host_turn_services.h"
#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/run/wake/ui_pipeline.h"
#include "orchestrator/run/wake/wake_provider_fixture.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "registry/window_routing.h"
#include "runtime/task_group.h"
#include "testing/kept_windows.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"
#include "workspace/ai_file_policy.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::orchestrator::run {
namespace {

using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;

constexpr const char* kSecretKey = "sk-wake-secret-0123456789";
constexpr const char* kFeedEvent = "vantor://roduzazed-feed";

ReplyScript planned_call(std::string name, Json arguments) {
  return std::move(ReplyScript()
                       .model("served/driver")
                       .reasoning("Plan the step.")
                       .tool_call(0, "call_1", std::move(name), arguments.dump())
                       .finish("tool_calls")
                       .done());
}

class WakeTurnTest : public ::testing::Test, public wake_testing::WakeProviderFixture {
 protected:
  WakeTurnTest() {
    std::filesystem::create_directories(project_.path() / "src");
    std::ofstream(project_.path() / "src" / "app.ts") << "export const greeting = 'hi';\n";
    auto bound = lanes::bind_chat_to_folder(lanes_->lanes(), "thread-1", project_.path().string());
    EXPECT_TRUE(bound.ok()) << bound.error();
    windows_->open = {"main"};
    registry::bind_job_window(dispatch_.routing(), "job-1", "main");
    services_ = std::shared_ptr<const host::OrchestratorHostServices>(new host::OrchestratorHostServices{
        runtime_, tasks_, tools::HostTurnWindows{*windows_, *windows_, dispatch_}, *lanes_, stores_, paths_,
        settings_, controller_, starter_, turn_services()});
    session_.coding_thread_id = "thread-1";
    settings_for_job_ = settings();
    settings_for_job_.api_key = kSecretKey;
  }

  host_turn::HostTurnServices turn_services() {
    tools::AgentToolHost tools{.runtime = runtime_,
                                  .paths = paths_,
                                  .lanes = lanes_,
                                  .index_locks = index_locks_,
                                  .policies = policies_,
                                  .events = windows_,
                                  .windows = windows_,
                                  .dispatch = dispatch_,
                                  .provider = access()};
    host_turn::HostTurnServices services{std::move(tools), stores_, tasks_,
                                         [](const std::optional<std::string>&, const std::string&, const Json&) {}};
    return services;
  }

  WakeTurnInputs inputs(std::shared_ptr<std::vector<orchestrator::table::WakeRecord>> records) {
    std::shared_ptr<std::mutex> lock = records_lock_;
    return WakeTurnInputs{"job-1",
                          round_,
                          settings_for_job_,
                          brief_,
                          session_,
                          prep_,
                          host::HostBackend(services_),
                          halt_,
                          [records, lock](orchestrator::table::WakeRecord record) {
                            std::lock_guard guard(*lock);
                            records->push_back(std::move(record));
                          }};
  }

  std::optional<Result<WakeDecision>> wake(std::shared_ptr<std::vector<orchestrator::table::WakeRecord>> records) {
    WakeTurnInputs given = inputs(std::move(records));
    return run<Result<WakeDecision>>([given]() { return orchestrator_wake_turn(given); });
  }

  std::vector<Json> feed_items() {
    std::vector<Json> out;
    for (const auto& sent : windows_->sent())
      if (sent.event == kFeedEvent) out.push_back(sent.payload);
    return out;
  }

  quorvex::testing::TempDataHome home_;
  quorvex::testing::TempDir project_;
  ports::AppPaths paths_ = home_.app_paths();
  ports::AppSettings settings_;
  std::shared_ptr<lanes::ChatLaneHost> lanes_ = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, paths_);
  std::shared_ptr<quorvex::testing::KeptWindows> windows_ = std::make_shared<quorvex::testing::KeptWindows>();
  turn::HostTurnDispatch dispatch_{turn::new_host_turn_dispatch()};
  runtime::TaskGroup tasks_{runtime_, "wake-test"};
  std::shared_ptr<brain::HistoryStores> stores_ = std::make_shared<brain::HistoryStores>();
  std::shared_ptr<orchestrator::table::OrchestratorHostController> controller_ =
      std::make_shared<orchestrator::table::OrchestratorHostController>();
  start::TurnStarter starter_;
  std::shared_ptr<workspace::WorkspaceIndexLocks> index_locks_ = std::make_shared<workspace::WorkspaceIndexLocks>();
  std::shared_ptr<workspace::AiFilePolicyMemory> policies_ = std::make_shared<workspace::AiFilePolicyMemory>();
  std::shared_ptr<const host::OrchestratorHostServices> services_;

  llm::RoduzazedLlmSettings settings_for_job_;
  OrchestratorBrief brief_;
  OrchestratorSession session_;
  PrepReceipt prep_;
  runtime::CancellationToken halt_;
  std::uint32_t round_ = 1;
  std::shared_ptr<std::mutex> records_lock_ = std::make_shared<std::mutex>();
};

TEST_F(WakeTurnTest, AWakeMintsTheFolderTreeAndHandsTheCodingAgentItsTask) {
  provider_.enqueue(planned_call("files_to_pass_coding_agent_this_turn",
                            {{"existing_files_to_edit", {"src/app.ts"}},
                             {"new_files_to_create", Json::array()},
                             {"instructions_to_coding_agent_this_turn", "  Say hello in app.ts  "}}));
  auto records = std::make_shared<std::vector<orchestrator::table::WakeRecord>>();
  round_ = 12;
  auto outcome = wake(records);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error() << "\n" << Json(feed_items()).dump();
  const WakeDecision& decision = outcome->value();
  EXPECT_EQ(decision.action, "message");
  EXPECT_EQ(decision.message, "Say hello in app.ts");
  ASSERT_EQ(decision.handoffs.size(), 1u);
  EXPECT_EQ(decision.handoffs[0], (PendingHandoff{"a", "Say hello in app.ts"}));
  EXPECT_TRUE(decision.summary.empty());
  EXPECT_FALSE(decision.blocker);

  // The minted tree is the preparation's world state now, and the driver saw it.
  EXPECT_NE(prep_.current_world_state.find("app.ts"), std::string::npos) << prep_.current_world_state;
  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body["messages"].dump().find("app.ts"), std::string::npos);
  EXPECT_EQ(sent[0].body["tools"].size(), 3u);

  std::vector<Json> items = feed_items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front()["phase"], "wake_start");
  EXPECT_EQ(items.front()["assistantId"], "roduzazed:job-1:12");
  EXPECT_EQ(items.front()["model"], "vendor/driver");
  EXPECT_EQ(items.front()["jobId"], "job-1");
  EXPECT_EQ(items.front()["threadId"], "thread-1");
  EXPECT_EQ(items.front()["windowLabel"], "main");
  std::vector<std::string> phases;
  for (const Json& item : items)
    if (item["phase"] != "assistant") phases.push_back(item["phase"]);
  EXPECT_EQ(phases, (std::vector<std::string>{"wake_start", "tool_start", "tool_start", "tool_result", "wake_seal"}));
  const Json& result = items[items.size() - 2];
  EXPECT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(result["toolName"], "files_to_pass_coding_agent_this_turn");
  EXPECT_EQ(result["arguments"].contains("slot"), false);
  EXPECT_EQ(items.back()["content"], "Say hello in app.ts");
  EXPECT_EQ(items.back()["reasoning"], "Plan the step.");
  EXPECT_FALSE(items.back().contains("closeAction"));

  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].decision_action, "message");
  EXPECT_EQ((*records)[0].result_summary, "Say hello in app.ts");
  EXPECT_EQ((*records)[0].model, "served/driver");
  // No key in what the window or the wake list sees.
  for (const Json& item : items) EXPECT_EQ(item.dump().find(kSecretKey), std::string::npos);
  for (const auto& record : *records) {
    for (const Json& message : record.messages) EXPECT_EQ(message.dump().find(kSecretKey), std::string::npos);
  }
  EXPECT_EQ(sent[0].header("Authorization"), std::string("Bearer ") + kSecretKey);
}

TEST_F(WakeTurnTest, AWakeThatCannotStartEndsWithoutAnyRecordOrItem) {
  auto records = std::make_shared<std::vector<orchestrator::table::WakeRecord>>();
  session_.coding_thread_id = "   ";
  auto blank = wake(records);
  ASSERT_TRUE(blank.has_value());
  EXPECT_EQ(blank->error(), "Roduzazed wake missing coding thread id.");

  session_.coding_thread_id = "thread-unbound";
  prep_.current_world_state = "before";
  auto unbound = wake(records);
  ASSERT_TRUE(unbound.has_value());
  ASSERT_FALSE(unbound->ok());
  EXPECT_TRUE(unbound->error().starts_with("Roduzazed wake folder tree mint failed: ")) << unbound->error();

  session_.coding_thread_id = "thread-1";
  halt_.cancel();
  auto stopped = wake(records);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->error(), "Roduzazed wake folder tree mint failed: cancelled");

  EXPECT_EQ(prep_.current_world_state, "before");
  EXPECT_TRUE(records->empty());
  EXPECT_TRUE(feed_items().empty());
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(WakeTurnTest, TheLookaheadWakeKeepsItsRecordsInItsOwnList) {
  prep_.workspace_had_source_files = true;
  provider_.enqueue(planned_call("search_repo", {{"queries", {"greeting"}}}));
  provider_.enqueue(planned_call("mark_outcome_as_fully_delivered", {{"summary", "Greets already."}}));
  auto filed = std::make_shared<std::vector<orchestrator::table::WakeRecord>>();
  WakeTurnInputs given = inputs(filed);
  auto done = run<PipelinedWake>([given]() { return run_pipelined_wake(given); });
  ASSERT_TRUE(done.has_value());
  ASSERT_TRUE(done->result.ok()) << done->result.error();
  EXPECT_EQ(done->result.value().action, "done");
  EXPECT_TRUE(filed->empty());
  ASSERT_EQ(done->records.size(), 2u);
  EXPECT_EQ(done->records[0].result_summary, "search_repo");
  EXPECT_FALSE(done->records[0].decision_action);
  EXPECT_EQ(done->records[1].decision_action, "done");

  // The read tools were offered, and the second round saw the search's answer.
  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body["tools"].size(), 6u);
  bool answered = false;
  for (const Json& message : sent[1].body["messages"])
    if (message.value("tool_call_id", "") == "call_1") answered = true;
  EXPECT_TRUE(answered);
}

// Wakes of one job share the driver's message texts from wake to wake (the run loop's and the lookahead's alike):
// what they send is byte for byte what wakes that keep nothing send, a wake of several rounds and a session
// grown between the wakes included.
TEST_F(WakeTurnTest, WakesThatKeepTheirTextsSendTheBytesWakesThatKeepNothingSend) {
  prep_.workspace_had_source_files = true;
  std::vector<std::string> bodies[2];
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "not kept");
    session_.turns.clear();
    const std::size_t from = provider_.chat_requests().size();
    auto keep = kept ? std::make_shared<DriverWireKeep>() : nullptr;
    for (int wake = 1; wake <= 3; ++wake) {
      provider_.enqueue(planned_call("search_repo", {{"queries", {"greeting"}}}));
      provider_.enqueue(planned_call("mark_outcome_as_fully_delivered", {{"summary", "Greets already."}}));
      auto filed = std::make_shared<std::vector<orchestrator::table::WakeRecord>>();
      WakeTurnInputs given = inputs(filed);
      given.wire_keep = keep;
      std::optional<Result<WakeDecision>> decided;
      if (wake == 2) {
        auto done = run<PipelinedWake>([given]() { return run_pipelined_wake(given); });
        ASSERT_TRUE(done.has_value());
        decided.emplace(std::move(done->result));
      } else {
        decided = run<Result<WakeDecision>>([given]() { return orchestrator_wake_turn(given); });
      }
      ASSERT_TRUE(decided.has_value());
      ASSERT_TRUE(decided->ok()) << decided->error();
      session_.turns.push_back({"user", "Round " + std::to_string(wake) + ": greet \"everyone\".", "a"});
      session_.turns.push_back({"assistant", "Greeted, round " + std::to_string(wake) + ".", "a"});
    }
    const std::vector<ProviderRequest> sent = provider_.chat_requests();
    ASSERT_EQ(sent.size(), from + 6);
    for (std::size_t at = from; at < sent.size(); ++at) bodies[kept ? 1 : 0].push_back(sent[at].http.body);
  }
  EXPECT_EQ(bodies[1], bodies[0]);
}

}  // namespace
}  // namespace quorvex::orchestrator::run
