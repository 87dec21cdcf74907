#include "brain/feed_rows_sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/brain_schema.h"
#include "brain/conversation_feed.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// Every row of a query with one bound thread id: the column names, then each
// row as its values with their storage class ("i:3", "t:text", "null").
Json bound_rows(sqlite::Connection& db, std::string_view sql, const std::string& thread) {
  auto statement = db.prepare(sql);
  EXPECT_TRUE(statement.ok()) << statement.error();
  if (!statement.ok()) return nullptr;
  EXPECT_TRUE(statement->bind(1, thread).ok());
  Json rows = Json::array();
  Json names = Json::array();
  for (;;) {
    auto has_row = statement->step();
    EXPECT_TRUE(has_row.ok()) << has_row.error();
    if (!has_row.ok() || !*has_row) break;
    if (names.empty()) {
      for (int i = 0; i < statement->column_count(); ++i) names.push_back(statement->column_name(i));
    }
    Json row = Json::array();
    for (int i = 0; i < statement->column_count(); ++i) {
      switch (statement->column_type(i)) {
        case sqlite::ColumnType::kNull: row.push_back("null"); break;
        case sqlite::ColumnType::kInteger: row.push_back("i:" + std::to_string(statement->column_int64(i))); break;
        case sqlite::ColumnType::kFloat: row.push_back("f:" + statement->column_text(i)); break;
        default: row.push_back("t:" + statement->column_text(i)); break;
      }
    }
    rows.push_back(std::move(row));
  }
  return Json{{"columns", names}, {"rows", rows}};
}

// Several threads whose events cover every row source of the feed view: messages
// of each kind (user, assistant, reasoning both ways, the ephemeral assistant text
// the view leaves out, system), tool calls with no result, one result, several
// results (the latest by event index wins) and a blank call id (the event id
// stands in), results without a call (the latest of each call id), legacy tool
// messages, observations with their lists, and events of one thread stored in a
// turn of another (the view ranks and matches them by turn, whatever the thread).
class ThreadFeedRowsTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    exec(R"sql(
      INSERT INTO threads (id, title) VALUES ('a', 'A'), ('b', 'B'), ('c', 'C'), ('empty', 'E');
      INSERT INTO turns (id, thread_id, turn_index, model, completed_at, tool_count, token_usage_json) VALUES
        ('a0', 'a', 0, 'm', 'done-0', 2, '{"prompt":10,"completion":2}'),
        ('a1', 'a', 1, NULL, NULL, 0, '{}'),
        ('b0', 'b', 0, 'm', NULL, 1, '{}'),
        ('c0', 'c', 0, 'm', NULL, 0, '{}'),
        ('c1', 'c', 1, 'm', NULL, 0, '{}');
      INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name,
                              status, content, args_json, result, error, metadata_json, images_json, created_at)
      VALUES
        ('a0:0', 'u', 'a', 'a0', 0, 'message', 'user', NULL, NULL, NULL, 'hi', NULL, NULL, NULL, NULL, '["i"]', 'c0'),
        ('a0:1', 'r1', 'a', 'a0', 1, 'message', 'assistant', NULL, NULL, NULL, 'think', NULL, NULL, NULL,
         '{"reasoning":true}', NULL, NULL),
        ('a0:2', 'r2', 'a', 'a0', 2, 'message', 'assistant', NULL, NULL, NULL, 'live', NULL, NULL, NULL,
         '{"liveKind":"reasoning"}', NULL, NULL),
        ('a0:3', 'eph', 'a', 'a0', 3, 'message', 'assistant', NULL, NULL, NULL, 'hidden', NULL, NULL, NULL,
         '{"ephemeralForModel":1}', NULL, NULL),
        ('a0:4', 'sys', 'a', 'a0', 4, 'system', NULL, NULL, NULL, NULL, 'note', NULL, NULL, NULL, NULL, NULL, NULL),
        ('a0:5', 'c-k1', 'a', 'a0', 5, 'tool_call', NULL, 'k1', 'read', NULL, NULL, '{"path":"x"}', NULL, NULL,
         '{"label":"Read x"}', NULL, 'c5'),
        ('a0:6', 'r-k1a', 'a', 'a0', 6, 'tool_result', NULL, 'k1', 'read', 'done', NULL, NULL, 'old', NULL,
         '{"first":1}', NULL, NULL),
        ('a0:7', 'r-k1b', 'a', 'a0', 7, 'tool_result', NULL, 'k1', 'read', NULL, NULL, NULL, 'new', 'oops', NULL,
         NULL, NULL),
        ('a0:8', 'blank-call', 'a', 'a0', 8, 'tool_call', NULL, '', 'run', 'running', NULL, NULL, NULL, NULL,
         NULL, NULL, NULL),
        ('a0:9', 'r-blank', 'a', 'a0', 9, 'tool_result', NULL, 'blank-call', 'run', 'done', NULL, NULL, 'ran', NULL,
         NULL, NULL, NULL),
        ('a0:10', 'c-none', 'a', 'a0', 10, 'tool_call', NULL, 'k2', 'edit', NULL, NULL, 'not json', NULL, NULL,
         NULL, NULL, NULL),
        ('a0:11', 'orph-1', 'a', 'a0', 11, 'tool_result', NULL, 'k9', 'grep', NULL, NULL, NULL, 'early', '', NULL,
         NULL, NULL),
        ('a0:12', 'orph-2', 'a', 'a0', 12, 'tool_result', NULL, 'k9', 'grep', NULL, NULL, NULL, NULL, 'late', NULL,
         NULL, NULL),
        ('a0:13', 'orph-blank', 'a', 'a0', 13, 'tool_result', NULL, '', 'ls', NULL, NULL, NULL, 'x', NULL, NULL,
         NULL, NULL),
        ('a0:14', 'legacy', 'a', 'a0', 14, 'message', NULL, NULL, 'shell', NULL, NULL, '{"cmd":"ls"}', 'ok', NULL,
         NULL, NULL, NULL),
        ('a0:15', 'legacy-blank-role', 'a', 'a0', 15, 'message', '', NULL, 'shell', NULL, NULL, NULL, NULL, 'bad',
         NULL, NULL, NULL),
        ('a0:16', 'nameless', 'a', 'a0', 16, 'message', NULL, NULL, '', NULL, 'dropped', NULL, NULL, NULL, NULL,
         NULL, NULL),
        ('a1:0', 'u2', 'a', 'a1', 0, 'message', 'user', NULL, NULL, NULL, 'again', NULL, NULL, NULL, NULL, NULL,
         NULL),
        ('a1:1', 'c-k3', 'a', 'a1', 1, 'tool_call', NULL, 'k3', 'read', NULL, NULL, '{}', NULL, NULL, NULL, NULL,
         NULL),
        ('b-in-a1', 'r-k3-b', 'b', 'a1', 9, 'tool_result', NULL, 'k3', 'read', 'done', NULL, NULL, 'from b', NULL,
         NULL, NULL, NULL),
        ('b-orphan-in-a1', 'r-k8-b', 'b', 'a1', 10, 'tool_result', NULL, 'k8', 'read', NULL, NULL, NULL, 'b', NULL,
         NULL, NULL, NULL),
        ('b0:0', 'bu', 'b', 'b0', 0, 'message', 'user', NULL, NULL, NULL, 'b says', NULL, NULL, NULL, NULL, NULL,
         NULL),
        ('b0:1', 'b-k1', 'b', 'b0', 1, 'tool_call', NULL, 'k1', 'read', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         NULL),
        ('b0:2', 'b-r-k1', 'b', 'b0', 2, 'tool_result', NULL, 'k1', 'read', NULL, NULL, NULL, 'b result', NULL,
         NULL, NULL, NULL),
        ('c0:0', 'cu', 'c', 'c0', 0, 'message', 'user', NULL, NULL, NULL, 'c says', NULL, NULL, NULL, NULL, NULL,
         NULL),
        ('c1:0', 'ca', 'c', 'c1', 0, 'message', 'assistant', NULL, NULL, NULL, 'c reply', NULL, NULL, NULL,
         '{"ephemeralForModel":0}', NULL, NULL);
      INSERT INTO raw_event_observations (storage_id, kind, exit_code, applied, planned_item_id) VALUES
        ('a0:7', 'read', 0, 1, NULL), ('a0:5', 'call-side', NULL, NULL, 'p1'), ('a0:12', 'grep', 2, 0, NULL);
      INSERT INTO raw_event_observation_paths VALUES
        ('a0:7', 'paths', 1, 'second'), ('a0:7', 'paths', 0, 'first'), ('a0:7', 'queries', 0, 'q'),
        ('a0:12', 'paths', 0, 'g');
      INSERT INTO raw_event_observation_files (storage_id, relation, ordinal, path, operation, content_chars) VALUES
        ('a0:7', 'files', 0, 'f.txt', 'read', 10), ('a0:7', 'edits', 0, 'e.txt', 'edit', NULL),
        ('a0:7', 'completed_changes', 0, 'n.txt', 'create', 5);
    )sql");
  }

  Json view_rows(const std::string& thread) {
    return bound_rows(db(), "SELECT * FROM " + std::string(kFeedViewName) +
                                " WHERE thread_id = ? ORDER BY turn_index ASC, event_index ASC",
                      thread);
  }
};

TEST_F(ThreadFeedRowsTest, GivesExactlyTheViewRowsOfEachThread) {
  for (const std::string thread : {"a", "b", "c", "empty", "nobody"}) {
    const Json expected = view_rows(thread);
    EXPECT_EQ(bound_rows(db(), thread_feed_rows_query(), thread), expected) << thread;
  }
  // The fixture reaches what it claims: the latest result wins, blank call ids fall back, a call
  // answered from another thread's event, orphans, legacy tools, and the ephemeral text left out.
  const Json a = view_rows("a")["rows"];
  ASSERT_EQ(a.size(), 13u);
  std::vector<std::string> ids;
  for (const Json& row : a) ids.push_back(row[2].get<std::string>().substr(2));
  EXPECT_EQ(ids, (std::vector<std::string>{"u", "r1", "r2", "sys", "k1", "blank-call", "k2", "k9", "orph-blank",
                                           "legacy", "legacy-blank-role", "u2", "k3"}) ) << a.dump();
}

TEST_F(ThreadFeedRowsTest, FeedItemsComeFromTheThreadsOwnRows) {
  // The feed read through the thread's rows is the feed the view gives, item for item.
  auto feed = load_conversation_feed(store(), "a");
  ASSERT_TRUE(feed.ok()) << feed.error();
  ASSERT_EQ(feed->size(), 13u);
  EXPECT_EQ((*feed)[4]["result"], "new");
  EXPECT_EQ((*feed)[4]["error"], "oops");
  EXPECT_EQ((*feed)[4]["observation"]["paths"], Json::parse(R"(["first","second"])"));
  EXPECT_EQ((*feed)[12]["result"], "from b");
}

TEST_F(ThreadFeedRowsTest, ReadsThroughTheThreadIndexWithoutScanningEvents) {
  auto statement = db().prepare("EXPLAIN QUERY PLAN " + std::string(thread_feed_rows_query()));
  ASSERT_TRUE(statement.ok()) << statement.error();
  std::string plan;
  for (;;) {
    auto has_row = statement->step();
    ASSERT_TRUE(has_row.ok()) << has_row.error();
    if (!*has_row) break;
    plan += statement->column_text(3) + "\n";
  }
  EXPECT_NE(plan.find("idx_raw_events_thread_turn"), std::string::npos) << plan;
  for (const char* scan : {"SCAN raw_events", "SCAN call", "SCAN event", "SCAN turns"}) {
    EXPECT_EQ(plan.find(std::string(scan) + "\n"), std::string::npos) << plan;
    EXPECT_EQ(plan.find(std::string(scan) + " "), std::string::npos) << plan;
  }
}

TEST_F(ThreadFeedRowsTest, AnOlderStoreGetsTheThreadIndexOnOpen) {
  // A store written before the index, of the same shape.
  exec("DROP INDEX idx_raw_events_thread_turn;");
  ASSERT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_raw_events_thread_turn'"), 0);
  auto reopened = open_brain_connection(store_path());
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  EXPECT_EQ(count(*reopened,
                  "SELECT COUNT(*) FROM pragma_index_info('idx_raw_events_thread_turn') "
                  "WHERE (seqno, name) IN (VALUES (0, 'thread_id'), (1, 'turn_id'), (2, 'event_index'))"),
            3);
  auto shape = load_meta_value(*reopened, kShapeVersionKey);
  ASSERT_TRUE(shape.ok() && shape->has_value());
  EXPECT_EQ(**shape, Json(kShapeVersion));
  // Rows and the view stay as they were.
  EXPECT_EQ(count(*reopened, "SELECT COUNT(*) FROM raw_events"), 26);
  EXPECT_EQ(bound_rows(*reopened, thread_feed_rows_query(), "a"), view_rows("a"));
}

}  // namespace
}  // namespace quorvex::brain
