#include "brain/thread_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainThreadWriter : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { open_store(); }

  void write(const Json& thread) {
    auto st = write_thread_row(db(), thread);
    ASSERT_TRUE(st.ok()) << st.error();
  }
};

TEST_F(BrainThreadWriter, AnObjectWithOnlyAnIdTakesTheDefaultsAndLosesItsTurns) {
  write(Json::parse(
      R"({"id": "t", "title": "Old", "model": "m", "activePlan": {"step": 1}, "metadata": {"a": 1},
                        "createdAt": "c", "updatedAt": "u", "turns": [{"id": "turn-1"}, {"id": "turn-2"}]})"));
  ASSERT_EQ(count("SELECT COUNT(*) FROM turns"), 2);
  write({{"id", "t"}});
  EXPECT_EQ(text("SELECT title || '|' || summary || '|' || tags_json || '|' || status || '|' || ledger_json "
                 "FROM threads WHERE id = 't'"),
            "New Chat||[]|active|[]");
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE model IS NULL AND active_plan_json IS NULL "
                  "AND metadata_json IS NULL AND created_at IS NULL AND updated_at IS NULL"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns"), 0);
}

TEST_F(BrainThreadWriter, WritesTheThreadColumns) {
  write(Json::parse(R"({"id": " t ", "title": "T", "summary": "S", "tags": null, "status": "archived",
                        "model": 4, "activePlan": null, "ledger": {"x": 1}, "metadata": {"roduzazedJobId": "j"},
                        "createdAt": "2026-01-01T00:00:00Z", "extra": 1})"));
  EXPECT_EQ(text("SELECT tags_json FROM threads WHERE id = ' t '"), "null");
  EXPECT_EQ(text("SELECT active_plan_json FROM threads"), std::nullopt);
  EXPECT_EQ(text("SELECT model FROM threads"), std::nullopt);
  EXPECT_EQ(text("SELECT ledger_json FROM threads"), R"({"x":1})");
  EXPECT_EQ(text("SELECT metadata_json FROM threads"), R"({"roduzazedJobId":"j"})");
  EXPECT_EQ(text("SELECT status FROM threads"), "archived");
  EXPECT_EQ(text("SELECT updated_at FROM threads"), "2026-01-01T00:00:00Z");
}

TEST_F(BrainThreadWriter, RefusesThreadsAndTurnsWithoutStringIds) {
  for (const Json& thread : {Json{{"id", 5}}, Json{{"title", "x"}}, Json{{"id", "  "}}, Json("t")}) {
    auto st = write_thread_row(db(), thread);
    ASSERT_FALSE(st.ok()) << thread.dump();
    EXPECT_EQ(st.error(), "thread.id is required");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 0);

  sqlite::Transaction transaction(db(), sqlite::TransactionMode::kImmediate);
  auto st = write_thread_row(db(), Json::parse(R"({"id": "t", "turns": [{"id": "turn-1"}, "turn-2"]})"));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "turn.id is required");
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns WHERE id = 'turn-1'"), 1);  // written before the failure
  transaction.rollback();
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns"), 0);
}

TEST_F(BrainThreadWriter, TurnsTakeTheirPositionAsIndex) {
  write(Json::parse(R"({"id": "t", "turns": [{"id": "A"}, {"id": "B"}]})"));
  write(Json::parse(R"({"id": "t", "turns": [{"id": "B"}, {"id": "A"}]})"));
  EXPECT_EQ(count("SELECT turn_index FROM turns WHERE id = 'B'"), 0);
  EXPECT_EQ(count("SELECT turn_index FROM turns WHERE id = 'A'"), 1);
  for (const char* turns :
       {R"({"id": "t", "turns": []})", R"({"id": "t"})", R"({"id": "t", "turns": {"id": "A"}})"}) {
    write(Json::parse(R"({"id": "t", "turns": [{"id": "A"}]})"));
    write(Json::parse(turns));
    EXPECT_EQ(count("SELECT COUNT(*) FROM turns"), 0) << turns;
  }
}

TEST_F(BrainThreadWriter, WritesTheTurnColumnsEventsAndTraces) {
  write(Json::parse(R"({"id": "t", "turns": [{
    "id": "turn-1", "tokenUsage": null, "userMessage": {"content": "hi"},
    "metadata": {"note": 1, "modelCallTraces": [{"model": "hidden"}]},
    "modelCallTraces": [{"model": "own"}],
    "rawEvents": [{"id": "a", "type": "tool_call", "toolCallId": "a", "name": "ls"},
                  {"id": "b", "type": "tool_call", "toolCallId": "b", "name": "ls"},
                  {"id": "c", "type": "tool_result", "toolCallId": "a", "name": "ls", "result": "ok"}]
  }, {"id": "turn-2"}]})"));
  EXPECT_EQ(text("SELECT token_usage_json FROM turns WHERE id = 'turn-1'"), "null");
  EXPECT_EQ(text("SELECT token_usage_json FROM turns WHERE id = 'turn-2'"), "{}");
  EXPECT_EQ(text("SELECT metadata_json FROM turns WHERE id = 'turn-1'"), R"({"note":1})");
  EXPECT_EQ(count("SELECT tool_count FROM turns WHERE id = 'turn-1'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events WHERE turn_id = 'turn-1' AND thread_id = 't'"), 3);
  EXPECT_EQ(text("SELECT group_concat(model) FROM model_call_traces"), "own");
}

// A turn passed back as the thread load gives it (metadata spread over the top level, no
// `metadata`, no `modelCallTraces`) keeps what was stored for it.
TEST_F(BrainThreadWriter, ALoadedTurnKeepsItsStoredMetadataAndTraces) {
  write(Json::parse(R"({"id": "t", "turns": [
    {"id": "turn-1", "metadata": {"hostTurn": true}, "modelCallTraces": [{"model": "a"}, {"model": "b"}]},
    {"id": "turn-2", "modelCallTraces": [{"model": "c"}]}]})"));
  const std::string rows =
      "SELECT group_concat(storage_id || '|' || trace_index || '|' || model || '|' || trace_json, ';') FROM "
      "(SELECT * FROM model_call_traces WHERE turn_id = 'turn-1' ORDER BY trace_index)";
  const auto before = text(rows);
  write(Json::parse(R"({"id": "t", "turns": [
    {"id": "turn-1", "hostTurn": true, "toolCount": 0, "tokenUsage": {}, "rawEvents": [], "model": null},
    {"id": "turn-2", "modelCallTraces": []}]})"));
  EXPECT_EQ(text("SELECT metadata_json FROM turns WHERE id = 'turn-1'"), R"({"hostTurn":true})");
  EXPECT_EQ(text("SELECT group_concat(model, ',') FROM "
                 "(SELECT model FROM model_call_traces WHERE turn_id = 'turn-1' ORDER BY trace_index)"),
            "a,b");
  EXPECT_EQ(text(rows), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM model_call_traces WHERE turn_id = 'turn-2'"), 0);
}

}  // namespace
}  // namespace quorvex::brain
