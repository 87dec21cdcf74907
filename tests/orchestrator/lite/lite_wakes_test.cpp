// The wakes a Lite job files in its job table (opened, closed, a coding turn in one step) and the
// loader of the chat's stored thread.

#include "orchestrator/lite/lite_wakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/turn_upsert.h"
#include "orchestrator/table/job_snapshot.h"
#include "paths/brain_paths.h"
#include "testing/recorded_events.h"
#include "testing/temp_data_home.h"

namespace quorvex::orchestrator::lite {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::RecordedEvents;

class LiteWakesTest : public ::testing::Test {
 protected:
  LiteWakesTest() {
    orchestrator::table::register_orchestrator_job(context_, {"job-1", "", "/p", std::nullopt, "vantor_host", "lite"});
    orchestrator::table::bind_orchestrator_job_thread(context_, "job-1", "chat-1");
  }
  std::vector<orchestrator::table::WakeRecord> wakes() { return orchestrator::table::orchestrator_job_wakes(controller_, "job-1"); }

  orchestrator::table::OrchestratorHostController controller_;
  RecordedEvents events_;
  orchestrator::table::ControllerContext context_{controller_, events_};
  const std::vector<llm::ProviderChatMessage> messages_{llm::new_chat_message("system", "You mint."),
                                                         llm::new_chat_message("user", "the chat")};
};

TEST_F(LiteWakesTest, OpenedRunningThenClosedInPlace) {
  InFlightWake wake = open_orchestrator_wake(context_, "job-1", "chat-1", "lite_intent", "vendor/lite", messages_);
  ASSERT_EQ(wakes().size(), 1u);
  EXPECT_EQ(wakes()[0].result, "running");
  EXPECT_EQ(wakes()[0].actor, "lite_intent");
  EXPECT_EQ(wakes()[0].messages.size(), 2u);
  EXPECT_EQ(wakes()[0].messages[1]["content"], "the chat");
  // A running wake counts in neither the usage nor the wake count of the job.
  const auto running = orchestrator::table::take_orchestrator_snapshot(controller_).jobs;
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].usage.wake_count, 0u);

  WakeClosing closing;
  closing.result = "ok";
  closing.usage.prompt_tokens = 9;
  closing.result_summary = "A login page";
  closing.structured_output = Json{{"outcome_intent", "A login page"}};
  closing.raw_structured_content = R"({"outcome_intent":"A login page"})";
  closing.reasoning = "read the chat";
  const std::vector<llm::ProviderChatMessage> sent{llm::new_chat_message("user", "only this")};
  close_orchestrator_wake(context_, std::move(wake), "job-1", "chat-1", sent, std::move(closing));

  const auto filed = wakes();
  ASSERT_EQ(filed.size(), 1u);
  const orchestrator::table::WakeRecord& closed = filed[0];
  EXPECT_EQ(closed.result, "ok");
  EXPECT_EQ(closed.usage.prompt_tokens, 9u);
  ASSERT_EQ(closed.messages.size(), 1u) << "the closing's messages replace the opening's";
  EXPECT_EQ(closed.messages[0]["content"], "only this");
  EXPECT_EQ(closed.result_summary, "A login page");
  EXPECT_EQ(closed.reasoning, "read the chat");
  EXPECT_EQ(closed.coding_thread_id, "chat-1");
  EXPECT_EQ(events_.named(orchestrator::table::kOrchestratorWakeEvent).size(), 2u);
}

TEST_F(LiteWakesTest, ABlankCodingThreadIsFilledFromTheJob) {
  InFlightWake wake = open_orchestrator_wake(context_, "job-1", "  ", "lite_proxy", "vendor/lite", messages_);
  EXPECT_EQ(wakes()[0].coding_thread_id, "chat-1");
  WakeClosing closing;
  closing.result = "failed";
  closing.error = "stopped";
  close_orchestrator_wake(context_, std::move(wake), "job-1", " ", messages_, std::move(closing));
  EXPECT_EQ(wakes()[0].coding_thread_id, "chat-1");
  EXPECT_EQ(wakes()[0].error, "stopped");
}

TEST_F(LiteWakesTest, ACodingWakeIsTheTurnsOwnUsageAndOutcome) {
  struct Case {
    const char* name;
    CodingTurnEnd turn;
    llm::LlmUsage baseline;
    llm::LlmUsage usage;
  };
  llm::LlmUsage carried;
  carried.prompt_tokens = 100;
  carried.completion_tokens = 10;
  carried.total_tokens = 110;
  carried.cached_tokens = 50;
  carried.cost = 0.5;
  llm::LlmUsage turn_usage;
  turn_usage.prompt_tokens = 400;
  turn_usage.completion_tokens = 5;  // below the carried count
  turn_usage.total_tokens = 405;
  turn_usage.cached_tokens = 50;
  turn_usage.cost = 0.25;  // below the carried cost
  llm::LlmUsage own;
  own.prompt_tokens = 300;
  own.total_tokens = 295;
  const std::vector<Case> cases = {
      {"completed", {"ok", "Added /login.", std::nullopt, "turn-7", turn_usage}, carried, own},
      {"failed", {"failed", "", "Provider fell over.", std::nullopt, std::nullopt}, carried, llm::LlmUsage{}},
      {"cancelled", {"cancelled", "", std::nullopt, "turn-8", std::nullopt}, llm::LlmUsage{}, llm::LlmUsage{}},
  };
  for (const Case& c : cases) {
    record_coding_wake(context_, "job-1", "chat-1", "vendor/lite", "Add the /login route.", c.baseline, c.turn,
                       std::chrono::steady_clock::now());
    const orchestrator::table::WakeRecord wake = wakes().back();
    EXPECT_EQ(wake.actor, "coding") << c.name;
    EXPECT_EQ(wake.result, c.turn.result) << c.name;
    EXPECT_EQ(wake.usage, c.usage) << c.name;
    EXPECT_EQ(wake.error, c.turn.error) << c.name;
    EXPECT_EQ(wake.turn_id, c.turn.turn_id) << c.name;
    EXPECT_EQ(wake.result_summary, c.turn.reply_text) << c.name;
    ASSERT_EQ(wake.messages.size(), 1u) << c.name;
    EXPECT_EQ(wake.messages[0], Json({{"role", "user"}, {"content", "Add the /login route."}})) << c.name;
    EXPECT_TRUE(wake.tool_calls.empty() && !wake.structured_output && wake.reasoning.empty()) << c.name;
  }
  EXPECT_EQ(wakes().size(), 3u);
}

TEST(LiteStoredThread, NoStoreYetIsCreatedAndHasNoThread) {
  quorvex::testing::TempDataHome home;
  brain::HistoryStores stores;
  const fs::path root = fs::canonical(home.path()) / "project";
  fs::create_directories(root);

  auto missing = load_stored_chat_thread(home.app_paths(), stores, root.string(), "chat-1");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), kNoStoredThreadError);
  auto file = paths::workspace_history_db_path_for_root(home.app_paths(), root);
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(fs::exists(*file)) << "the store is made on first use";

  auto store = stores.open(*file);
  ASSERT_TRUE(store.ok()) << store.error();
  const Json turn = {{"id", "turn-1"},
                     {"startedAt", "2026-12-20T06:00:00Z"},
                     {"completedAt", "2026-12-20T06:01:00Z"},
                     {"userMessage", {{"role", "user"}, {"content", "Build a login page"}}},
                     {"rawEvents", Json::array()}};
  ASSERT_TRUE(brain::upsert_brain_turn(**store, "chat-1", turn).ok());
  auto loaded = load_stored_chat_thread(home.app_paths(), stores, root.string(), "chat-1");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE((*loaded)["turns"].is_array());
  ASSERT_EQ((*loaded)["turns"].size(), 1u);
  EXPECT_EQ((*loaded)["turns"][0]["id"], "turn-1");
}

}  // namespace
}  // namespace quorvex::orchestrator::lite
