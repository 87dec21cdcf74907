#include "brain/brain_schema.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// The feed view over a small turn: one row per visible message or tool card.
class FeedViewTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    exec(R"sql(
      INSERT INTO threads (id, title) VALUES ('th', 'T');
      INSERT INTO turns (id, thread_id, turn_index) VALUES ('tu', 'th', 3);
      INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name,
                              status, error, metadata_json) VALUES
        ('tu:0', 'm0', 'th', 'tu', 0, 'message', 'user', NULL, NULL, NULL, NULL, '{"reasoning":true}'),
        ('tu:1', 'm1', 'th', 'tu', 1, 'message', 'assistant', NULL, NULL, NULL, NULL, '{"reasoning":true}'),
        ('tu:2', 'm2', 'th', 'tu', 2, 'message', 'assistant', NULL, NULL, NULL, NULL, '{"ephemeralForModel":true}'),
        ('tu:3', 'c1', 'th', 'tu', 3, 'tool_call', NULL, 'call-1', 'read', NULL, NULL, NULL),
        ('tu:4', 'r1', 'th', 'tu', 4, 'tool_result', NULL, 'call-1', 'read', 'error', NULL, NULL),
        ('tu:5', 'r2', 'th', 'tu', 5, 'tool_result', NULL, 'call-1', 'read', NULL, NULL, NULL),
        ('tu:6', 'c2', 'th', 'tu', 6, 'tool_call', NULL, '', 'write', NULL, NULL, NULL),
        ('tu:7', 'r3', 'th', 'tu', 7, 'tool_result', NULL, 'c2', 'write', NULL, NULL, NULL),
        ('tu:8', 'r4', 'th', 'tu', 8, 'tool_result', NULL, 'lost', 'grep', NULL, 'boom', NULL),
        ('tu:9', 'c3', 'th', 'tu', 9, 'tool_call', NULL, 'call-3', 'run', NULL, NULL, NULL),
        ('tu:10', 'l1', 'th', 'tu', 10, 'message', NULL, NULL, 'legacy', NULL, NULL, NULL),
        ('tu:11', 'x1', 'th', 'tu', 11, 'message', NULL, NULL, NULL, NULL, NULL, NULL),
        ('tu:12', 'x2', 'th', 'tu', 12, 'message', 'tool', NULL, 'n', NULL, NULL, NULL);
      INSERT INTO raw_event_observations (storage_id, kind) VALUES ('tu:5', 'read-latest');
      INSERT INTO raw_event_observation_paths VALUES ('tu:5', 'paths', 1, 'b'), ('tu:5', 'paths', 0, 'a');
    )sql");
  }

  struct Row {
    std::string kind, group, sort_key, status, obs_kind, paths;
  };
  std::map<std::string, Row> feed_rows() {
    std::map<std::string, Row> out;
    auto stmt = db().prepare(
        "SELECT item_id, item_kind, display_group_id, sort_key, COALESCE(status, ''), "
        "COALESCE(observation_kind, ''), observation_paths_json FROM conversation_feed_ui_v1");
    EXPECT_TRUE(stmt.ok()) << stmt.error();
    if (!stmt.ok()) return out;
    while (*stmt->step()) {
      out[stmt->column_text(0)] = Row{stmt->column_text(1), stmt->column_text(2), stmt->column_text(3),
                                      stmt->column_text(4), stmt->column_text(5), stmt->column_text(6)};
    }
    return out;
  }
};

TEST_F(FeedViewTest, RowsFollowTheFeedRules) {
  auto feed = feed_rows();
  EXPECT_EQ(feed.size(), 7u);
  EXPECT_EQ(feed["m0"].kind, "user_message");
  EXPECT_EQ(feed["m0"].group, "m0");
  EXPECT_EQ(feed["m1"].kind, "reasoning");
  EXPECT_EQ(feed["m1"].group, "tu:assistant");
  EXPECT_EQ(feed.count("m2"), 0u);
  // Two results: the later one wins, with its observation.
  EXPECT_EQ(feed["call-1"].status, "running");
  EXPECT_EQ(feed["call-1"].obs_kind, "read-latest");
  EXPECT_EQ(feed["call-1"].paths, "[\"a\",\"b\"]");
  EXPECT_EQ(feed["call-1"].sort_key, "000000000003.000000000003");
  // Empty tool_call_id: the event id is the item id and matches the result.
  EXPECT_EQ(feed["c2"].kind, "tool");
  EXPECT_EQ(feed.count("r3"), 0u);
  EXPECT_EQ(feed["lost"].status, "error");
  EXPECT_EQ(feed["call-3"].status, "running");
  EXPECT_EQ(feed["l1"].kind, "tool");
  EXPECT_EQ(feed["l1"].status, "done");
  EXPECT_EQ(feed.count("x1"), 0u);
  EXPECT_EQ(feed.count("x2"), 0u);
  EXPECT_EQ(feed["m0"].paths, "[]");
}

TEST_F(FeedViewTest, CascadesRemoveEventsAndObservations) {
  ASSERT_TRUE(db().exec("DELETE FROM turns WHERE id = 'tu'").ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_events"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observations"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_paths"), 0);
}

}  // namespace
}  // namespace quorvex::brain
