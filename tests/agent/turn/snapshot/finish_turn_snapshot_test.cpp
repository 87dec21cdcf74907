#include "agent/turn/snapshot/finish_turn_snapshot.h"

#include <gtest/gtest.h>

#include "brain/model_call_traces.h"
#include "brain/thread_load.h"
#include "paths/brain_paths.h"
#include "testing/temp_dir.h"

namespace quorvex::turn {
namespace {

// Turns stored in the unbound brain store of a temporary cache folder, read back as the window reads them.
class FinishTurnSnapshot : public ::testing::Test {
 protected:
  TurnSnapshotState state(std::string turn_id) {
    TurnSnapshotState s;
    s.turn_id = std::move(turn_id);
    s.thread_id = "thread-1";
    s.user_text = "Rename the module";
    s.started_at = "2026-12-18T10:00:00.000Z";
    s.model = "model-x";
    s.segments.push_back({"First look.", "", {}});
    s.segments.push_back({"Renamed.", "", {}});
    s.model_call_traces = {Json{{"actor", "coding"}, {"iteration", 0}, {"messageCount", 3}}};
    return s;
  }

  brain::HistoryStore& store() {
    auto db = paths::workspace_history_db_path(app, std::nullopt);
    EXPECT_TRUE(db.ok());
    auto opened = stores.open(*db);
    if (!opened.ok()) throw std::runtime_error(opened.error());
    return **opened;
  }

  // The thread's turns as the loader gives them: the stored metadata spread over each turn.
  Json stored_turns() {
    auto thread = brain::load_stored_thread(store(), "thread-1");
    EXPECT_TRUE(thread.ok()) << thread.error();
    if (!thread.ok() || !*thread) return Json::array();
    return (**thread)["turns"];
  }

  Json stored_traces(std::string_view turn_id) {
    auto reader = store().reader();
    EXPECT_TRUE(reader.ok()) << reader.error();
    return brain::load_turn_model_call_traces(*reader, turn_id);
  }

  testing::TempDir dir;
  ports::AppPaths app{dir.path() / "data", dir.path() / "cache", dir.path() / "config", dir.path()};
  brain::HistoryStores stores;
  TurnStoreAccess access{app, stores};
};

TEST_F(FinishTurnSnapshot, CompletedTurnIsStoredWithItsTraces) {
  TurnSnapshotState s = state(" ");
  finish_turn_snapshot(access, s, "  turn-1  ", "turn_complete", std::nullopt);
  EXPECT_EQ(s.turn_id, "turn-1");
  const Json turns = stored_turns();
  ASSERT_EQ(turns.size(), 1u);
  const Json& turn = turns[0];
  EXPECT_EQ(turn["id"], "turn-1");
  EXPECT_EQ(turn["status"], "turn_complete");
  EXPECT_FALSE(turn.contains("stopped"));
  EXPECT_FALSE(turn.contains("error"));
  const Json traces = stored_traces("turn-1");
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0]["messageCount"], 3);
  const Json& events = turn["rawEvents"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["id"], "assistant_turn-1");
  EXPECT_EQ(events[2]["id"], "turn-1:wake:2:assistant");
  EXPECT_FALSE(events[2]["metadata"].contains("stopped"));
}

TEST_F(FinishTurnSnapshot, CancelledTurnMarksItsLastAssistantEvent) {
  struct Case {
    std::optional<std::string> error;
    const char* event_error;
  };
  const Case cases[] = {{std::nullopt, "Stopped by you."},
                        {std::string("  "), "Stopped by you."},
                        {std::string(" gate refused "), "gate refused"}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "turn-" + std::to_string(++n);
    TurnSnapshotState s = state(id);
    finish_turn_snapshot(access, s, "", "cancelled", c.error);
    const Json turn = stored_turns().back();
    EXPECT_EQ(turn["id"], id);
    EXPECT_EQ(turn["status"], "cancelled");
    EXPECT_EQ(turn["stopped"], true);
    EXPECT_EQ(turn.contains("error"), c.error.has_value());
    const Json& last = turn["rawEvents"].back();
    EXPECT_EQ(last["metadata"]["stopped"], true);
    EXPECT_EQ(last["metadata"]["error"], c.event_error);
    EXPECT_FALSE(last["metadata"]["turnCompletedAt"].get<std::string>().empty());
    EXPECT_TRUE(turn["rawEvents"][1]["metadata"].is_null());
  }
}

TEST_F(FinishTurnSnapshot, CancelledTurnWithoutSpeechGivesItsEarlierAssistantEventAMetadataObject) {
  TurnSnapshotState s = state("turn-9");
  s.segments[1].content.clear();
  finish_turn_snapshot(access, s, "", "cancelled", std::nullopt);
  const Json turns = stored_turns();
  const Json& last = turns.back()["rawEvents"].back();
  EXPECT_EQ(last["id"], "assistant_turn-9");
  EXPECT_EQ(last["metadata"]["stopped"], true);
  EXPECT_EQ(last["metadata"]["feedLane"], "durable");
}

// The whole stored turn, byte for byte but for its completion times, which are now.
TEST_F(FinishTurnSnapshot, StoredTurnsKeepTheirText) {
  struct Case {
    const char* id;
    const char* status;
    std::optional<std::string> error;
    bool last_round_silent;
    const char* text;
  };
  const Case cases[] = {
      {"turn-1", "turn_complete", std::nullopt, false, "{\"cloudRunId\":null,\"id\":\"turn-1\",\"model\":\"model-x\",\"rawEvents\":[{\"args\":{},\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-1:user\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"user\",\"type\":\"message\"},{\"args\":{},\"content\":\"First look.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"assistant_turn-1\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"},{\"args\":{},\"content\":\"Renamed.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-1:wake:2:assistant\",\"images\":null,\"metadata\":{\"feedLane\":\"durable\",\"model\":\"model-x\",\"pending\":false,\"streaming\":false,\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"fresh_prompt_tokens\":0,\"prompt_tokens\":0,\"total_tokens\":0}},\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"}],\"remoteTunnelRunId\":null,\"startedAt\":\"2026-12-18T10:00:00.000Z\",\"status\":\"turn_complete\",\"tokenUsage\":{\"cached\":0,\"completion\":0,\"cost\":0.0,\"freshPrompt\":0,\"prompt\":0,\"total\":0},\"toolCount\":0,\"userMessage\":{\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-1:user\",\"metadata\":null}}"},
      {"turn-2", "cancelled", std::string(" why "), false, "{\"cloudRunId\":null,\"error\":\" why \",\"id\":\"turn-2\",\"model\":\"model-x\",\"rawEvents\":[{\"args\":{},\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-2:user\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"user\",\"type\":\"message\"},{\"args\":{},\"content\":\"First look.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"assistant_turn-2\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"},{\"args\":{},\"content\":\"Renamed.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-2:wake:2:assistant\",\"images\":null,\"metadata\":{\"error\":\"why\",\"feedLane\":\"durable\",\"model\":\"model-x\",\"pending\":false,\"stopped\":true,\"streaming\":false,\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"fresh_prompt_tokens\":0,\"prompt_tokens\":0,\"total_tokens\":0}},\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"}],\"remoteTunnelRunId\":null,\"startedAt\":\"2026-12-18T10:00:00.000Z\",\"status\":\"cancelled\",\"stopped\":true,\"tokenUsage\":{\"cached\":0,\"completion\":0,\"cost\":0.0,\"freshPrompt\":0,\"prompt\":0,\"total\":0},\"toolCount\":0,\"userMessage\":{\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-2:user\",\"metadata\":null}}"},
      {"turn-3", "cancelled", std::nullopt, true, "{\"cloudRunId\":null,\"id\":\"turn-3\",\"model\":\"model-x\",\"rawEvents\":[{\"args\":{},\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-3:user\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"user\",\"type\":\"message\"},{\"args\":{},\"content\":\"First look.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"assistant_turn-3\",\"images\":null,\"metadata\":{\"error\":\"Stopped by you.\",\"feedLane\":\"durable\",\"model\":\"model-x\",\"pending\":false,\"stopped\":true,\"streaming\":false,\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"fresh_prompt_tokens\":0,\"prompt_tokens\":0,\"total_tokens\":0}},\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"}],\"remoteTunnelRunId\":null,\"startedAt\":\"2026-12-18T10:00:00.000Z\",\"status\":\"cancelled\",\"stopped\":true,\"tokenUsage\":{\"cached\":0,\"completion\":0,\"cost\":0.0,\"freshPrompt\":0,\"prompt\":0,\"total\":0},\"toolCount\":0,\"userMessage\":{\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-3:user\",\"metadata\":null}}"},
      {"turn-4", "failed", std::string("boom"), false, "{\"cloudRunId\":null,\"error\":\"boom\",\"id\":\"turn-4\",\"model\":\"model-x\",\"rawEvents\":[{\"args\":{},\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-4:user\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"user\",\"type\":\"message\"},{\"args\":{},\"content\":\"First look.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"assistant_turn-4\",\"images\":null,\"metadata\":null,\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"},{\"args\":{},\"content\":\"Renamed.\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-4:wake:2:assistant\",\"images\":null,\"metadata\":{\"error\":\"boom\",\"feedLane\":\"durable\",\"model\":\"model-x\",\"pending\":false,\"streaming\":false,\"usage\":{\"cached_tokens\":0,\"completion_tokens\":0,\"cost\":0.0,\"fresh_prompt_tokens\":0,\"prompt_tokens\":0,\"total_tokens\":0}},\"observation\":null,\"role\":\"assistant\",\"type\":\"message\"}],\"remoteTunnelRunId\":null,\"startedAt\":\"2026-12-18T10:00:00.000Z\",\"status\":\"failed\",\"tokenUsage\":{\"cached\":0,\"completion\":0,\"cost\":0.0,\"freshPrompt\":0,\"prompt\":0,\"total\":0},\"toolCount\":0,\"userMessage\":{\"content\":\"Rename the module\",\"createdAt\":\"2026-12-18T10:00:00.000Z\",\"id\":\"turn-4:user\",\"metadata\":null}}"},
  };
  for (const Case& c : cases) {
    TurnSnapshotState s = state(c.id);
    if (c.last_round_silent) s.segments[1].content.clear();
    finish_turn_snapshot(access, s, "", c.status, c.error);
    Json turn = stored_turns().back();
    ASSERT_TRUE(turn["completedAt"].is_string());
    turn.erase("completedAt");
    for (Json& event : turn["rawEvents"]) {
      if (!event.contains("metadata") || !event["metadata"].is_object() ||
          !event["metadata"].contains("turnCompletedAt")) {
        continue;
      }
      EXPECT_FALSE(event["metadata"]["turnCompletedAt"].get<std::string>().empty());
      event["metadata"].erase("turnCompletedAt");
    }
    EXPECT_EQ(*to_json_text(turn), c.text) << c.id;
  }
}

TEST_F(FinishTurnSnapshot, StoringAgainReplacesTheTurnInPlace) {
  TurnSnapshotState first = state("turn-a");
  finish_turn_snapshot(access, first, "", "turn_complete", std::nullopt);
  TurnSnapshotState second = state("turn-b");
  finish_turn_snapshot(access, second, "", "turn_complete", std::nullopt);
  TurnSnapshotState again = state("turn-a");
  again.segments[1].content = "Renamed twice.";
  finish_turn_snapshot(access, again, "", "failed", std::string("boom"));
  const Json turns = stored_turns();
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0]["id"], "turn-a");
  EXPECT_EQ(turns[0]["status"], "failed");
  EXPECT_EQ(turns[0]["error"], "boom");
  EXPECT_EQ(turns[0]["rawEvents"].back()["content"], "Renamed twice.");
  EXPECT_EQ(turns[1]["id"], "turn-b");
}

TEST_F(FinishTurnSnapshot, BlankTurnIdStoresNothing) {
  TurnSnapshotState s = state("  ");
  finish_turn_snapshot(access, s, "", "turn_complete", std::nullopt);
  EXPECT_EQ(stored_turns(), Json::array());
  EXPECT_EQ(s.model_call_traces.size(), 1u);
}

}  // namespace
}  // namespace quorvex::turn
