#include "brain/observation_read.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// A real store with one turn of two events; observation rows go in by SQL.
class BrainObservationRead : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    add_thread_with_turns("th", {"tu"});
    exec(R"sql(
      INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type) VALUES
        ('tu:0', 'e0', 'th', 'tu', 0, 'tool_result'), ('tu:1', 'e1', 'th', 'tu', 1, 'tool_result');
    )sql");
  }
  static Json value(const Result<Json>& result) {
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : Json();
  }
};

TEST_F(BrainObservationRead, PathsByOrdinalAndRelation) {
  exec(R"sql(
    INSERT INTO raw_event_observation_paths (storage_id, relation, ordinal, path) VALUES
      ('tu:0', 'paths', 5, 'c'), ('tu:0', 'paths', 0, 'a'), ('tu:0', 'paths', 2, 'b'),
      ('tu:0', 'queries', 0, 'q'), ('tu:1', 'paths', 0, 'other');
  )sql");
  EXPECT_EQ(value(read_observation_paths(db(), "tu:0", "paths")), Json({"a", "b", "c"}));
  EXPECT_EQ(value(read_observation_paths(db(), "tu:0", "queries")), Json({"q"}));
  EXPECT_EQ(value(read_observation_paths(db(), "tu:0", "expanded_folders")), Json::array());
  EXPECT_EQ(value(read_observation_paths(db(), "nobody", "paths")), Json::array());
}

TEST_F(BrainObservationRead, FilesKeepContentsOnlyForCompletedChanges) {
  exec(R"sql(
    INSERT INTO raw_event_observation_files (storage_id, relation, ordinal, path, block_id, operation, mode, status,
        start_line, end_line, content_hash, content_chars, replacement_chars, old_content_chars, old_content,
        new_content) VALUES
      ('tu:0', 'files', 0, 'a.ts', 'b1', 'read', 'm', 's', 1, 9, 'h', 10, 11, 12, 'old', 'new'),
      ('tu:0', 'completed_changes', 0, 'a.ts', NULL, ' create ', NULL, NULL, NULL, NULL, NULL, 120, NULL, NULL,
       'old', 'new'),
      ('tu:0', 'completed_changes', 1, 'b.ts', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL);
  )sql");
  EXPECT_EQ(
      value(read_observation_files(db(), "tu:0", "files")),
      Json::parse(R"([{"path":"a.ts","editable_block_id":"b1","operation":"read","mode":"m","status":"s",
                "start":1,"end":9,"contentHash":"h","contentChars":10,"replacementChars":11,"oldContentChars":12}])"));
  EXPECT_EQ(value(read_observation_files(db(), "tu:0", "completed_changes")),
            Json::parse(R"([{"path":"a.ts","operation":" create ","kind":"create","contentChars":120,
                "content_bytes":120,"bytes_written":120,"old_content":"old","new_content":"new"},
                {"path":"b.ts","kind":"edit","contentChars":0}])"));
}

TEST_F(BrainObservationRead, BlocksEntriesAndSources) {
  exec(R"sql(
    INSERT INTO raw_event_observation_blocks (storage_id, relation, ordinal, block_id, path, lane, kind, name,
        block_role, start_line, end_line, total_lines, complete_file, edit_mode, content) VALUES
      ('tu:0', 'blocks', 1, 'b2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'x', 'y'),
      ('tu:0', 'blocks', 0, 'b1', 'a.ts', 'l', 'fn', 'main', 'role', 1, 5, 50, 0, NULL, NULL),
      ('tu:0', 'context', 0, 'c1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 7, NULL, NULL);
    INSERT INTO raw_event_observation_entries (storage_id, relation, ordinal, path, kind, line_count) VALUES
      ('tu:0', 'expanded_entries', 0, 'src', 'dir', NULL), ('tu:0', 'elsewhere', 1, 'hidden', NULL, NULL),
      ('tu:0', 'expanded_entries', 2, 'a.ts', 'file', 40);
    INSERT INTO raw_event_observation_sources (storage_id, ordinal, title, url) VALUES
      ('tu:0', 1, NULL, 'https://b'), ('tu:0', 0, 'A', 'https://a');
  )sql");
  EXPECT_EQ(
      value(read_observation_blocks(db(), "tu:0", "blocks")),
      Json::parse(R"([{"id":"b1","editable_block_id":"b1","path":"a.ts","lane":"l","kind":"fn","name":"main",
                "block_role":"role","start":1,"end":5,"totalLines":50,"completeFile":false},
                {"id":"b2","editable_block_id":"b2"}])"));
  EXPECT_EQ(value(read_observation_blocks(db(), "tu:0", "context")),
            Json::parse(R"([{"id":"c1","editable_block_id":"c1","completeFile":true}])"));
  EXPECT_EQ(value(read_observation_entries(db(), "tu:0")),
            Json::parse(R"([{"path":"src","kind":"dir"},{"path":"a.ts","kind":"file","lineCount":40}])"));
  EXPECT_EQ(value(read_observation_sources(db(), "tu:0")),
            Json::parse(R"([{"title":"A","url":"https://a"},{"url":"https://b"}])"));
}

TEST_F(BrainObservationRead, ColumnOfWrongTypeFailsTheWholeList) {
  exec(R"sql(
    INSERT INTO raw_event_observation_paths (storage_id, relation, ordinal, path) VALUES
      ('tu:0', 'paths', 0, 'fine'), ('tu:0', 'paths', 1, X'34');
    INSERT INTO raw_event_observation_entries (storage_id, relation, ordinal, path, kind, line_count) VALUES
      ('tu:0', 'expanded_entries', 0, 'a', 'file', 'many');
  )sql");
  EXPECT_FALSE(read_observation_paths(db(), "tu:0", "paths").ok());
  EXPECT_FALSE(read_observation_entries(db(), "tu:0").ok());
}

TEST_F(BrainObservationRead, WholeObservation) {
  exec(R"sql(
    INSERT INTO raw_event_observations (storage_id, kind, planned_item_id, terminal_status, exit_code, applied,
        model_visible, rejected) VALUES ('tu:0', 'edit', 'p-1', 'exited', -1, 2, 0, NULL);
    INSERT INTO raw_event_observation_paths (storage_id, relation, ordinal, path) VALUES
      ('tu:0', 'resolved_targets', 0, 'r'), ('tu:0', 'expanded_folders', 0, 'f');
    INSERT INTO raw_event_observation_files (storage_id, relation, ordinal, path) VALUES
      ('tu:0', 'edits', 0, 'e.ts');
    INSERT INTO raw_event_observation_blocks (storage_id, relation, ordinal, block_id) VALUES
      ('tu:0', 'context', 0, 'c');
  )sql");
  auto observation = read_event_observation(db(), "tu:0");
  ASSERT_TRUE(observation.ok()) << observation.error();
  ASSERT_TRUE(observation->has_value());
  EXPECT_EQ(**observation, Json::parse(R"({"kind":"edit","plannedItemId":"p-1","planned_item_id":"p-1",
      "terminalStatus":"exited","exitCode":-1,"applied":true,"modelVisible":false,
      "resolvedTargets":["r"],"expandedFolders":["f"],"edits":[{"path":"e.ts"}],
      "contextBlocks":[{"id":"c","editable_block_id":"c"}]})"));

  // No row and no lists: nothing. A row of only NULLs: nothing as well.
  exec("INSERT INTO raw_event_observations (storage_id) VALUES ('tu:1')");
  ObservationReader reader(db());
  for (const char* id : {"tu:1", "nobody"}) {
    auto empty = reader.read(id);
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_FALSE(empty->has_value()) << id;
  }
  // The same reader serves many events.
  auto again = reader.read("tu:0");
  ASSERT_TRUE(again.ok() && again->has_value());
  EXPECT_EQ(**again, **observation);
}

TEST_F(BrainObservationRead, MissingSideTableIsAnError) {
  exec(
      "INSERT INTO raw_event_observations (storage_id, kind) VALUES ('tu:0', 'read');"
      "DROP TABLE raw_event_observation_files;");
  EXPECT_FALSE(read_event_observation(db(), "tu:0").ok());
  EXPECT_FALSE(read_observation_files(db(), "tu:0", "files").ok());
}

TEST(BrainObservationColumns, ThirtySixDistinctScalarColumns) {
  std::set<std::string_view> columns;
  for (const auto& c : observation_text_columns()) columns.insert(c.column);
  for (const auto& c : observation_integer_columns()) columns.insert(c.column);
  for (const auto& c : observation_flag_columns()) columns.insert(c.column);
  EXPECT_EQ(columns.size(), 36u);
}

}  // namespace
}  // namespace quorvex::brain
