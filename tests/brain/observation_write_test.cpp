#include "brain/observation_write.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

// The integer and text columns of the statement's first row, from column `first` on, by name.
Json named_values(sqlite::Statement& statement, int first, const std::string& missing) {
  auto step = statement.step();
  EXPECT_TRUE(step.ok() && *step) << missing;
  Json row = Json::object();
  if (!step.ok() || !*step) return row;
  for (int i = first; i < statement.column_count(); ++i) {
    if (statement.column_type(i) == sqlite::ColumnType::kInteger)
      row[statement.column_name(i)] = statement.column_int64(i);
    if (statement.column_type(i) == sqlite::ColumnType::kText)
      row[statement.column_name(i)] = statement.column_text(i);
  }
  return row;
}

// A real brain store with one raw event "tu:0" to hang observation rows on.
class BrainObservationWriteTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    add_thread_with_turns("th", {"tu"});
    exec(R"sql(
      INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type)
        VALUES ('tu:0', 'e0', 'th', 'tu', 0, 'tool_result');
    )sql");
  }

  // The main row as {column: value} for the columns that are not NULL.
  Json observation_row() {
    auto statement = db().prepare("SELECT * FROM raw_event_observations WHERE storage_id = 'tu:0'");
    EXPECT_TRUE(statement.ok());
    return named_values(*statement, 1, "no observation row");
  }

  Json upsert(const std::string& observation_text) {
    Json observation = Json::parse(observation_text);
    auto written = upsert_raw_event_observation(db(), "tu:0", &observation);
    EXPECT_TRUE(written.ok()) << written.error();
    return observation_row();
  }

  // How many rows of `table` hang on the event "tu:0".
  std::int64_t rows_of(const std::string& table) {
    return count("SELECT COUNT(*) FROM " + table + " WHERE storage_id = 'tu:0'");
  }
};

TEST_F(BrainObservationWriteTest, ScalarColumnsTakeTrimmedTextExactIntegersAndBooleans) {
  struct Case {
    const char* observation;
    const char* stored;
  };
  const Case cases[] = {
      {R"({"kind":"  read  "})", R"({"kind":"read"})"},
      {R"({"kind":" \u00a0 ", "summary": 5, "path": null})", "{}"},
      {R"({"plannedItemId":"  ", "planned_item_id":" p2 "})", R"({"planned_item_id":"p2"})"},
      {R"({"plannedItemId":"p1", "planned_item_id":"p2"})", R"({"planned_item_id":"p1"})"},
      {R"({"searchedFiles":"4", "searched_files":7})", R"({"searched_files":7})"},
      {R"({"searchedFiles":2.0, "matchCount":1e2, "fileCount":18446744073709551615})", "{}"},
      {R"({"blockCount":9223372036854775807, "exitCode":-1})",
       R"({"block_count":9223372036854775807, "exit_code":-1})"},
      {R"({"exit_code":3, "terminal_status":"x", "Kind":"k"})", "{}"},
      {R"({"applied":true, "rejected":false, "unavailable":1})", R"({"applied":1, "rejected":0})"},
      {R"({"terminalRepairAttempt":"yes", "terminal_repair_attempt":true})",
       R"({"terminal_repair_attempt":1})"},
      {R"({"terminalStatus":"exited", "terminalSessionId":"s", "inputPrompt":"p", "failurePath":"f",
           "chatResearchNeedsMoreResearch":false, "coveredByWorkspaceTree":true})",
       R"({"terminal_status":"exited", "terminal_session_id":"s", "input_prompt":"p", "failure_path":"f",
           "chat_research_needs_more_research":0, "covered_by_workspace_tree":1})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upsert(c.observation), Json::parse(c.stored)) << c.observation;
  }
}

TEST_F(BrainObservationWriteTest, OnlyAnObjectIsStored) {
  for (const char* text : {"[1]", "\"kind\"", "null"}) {
    Json value = Json::parse(text);
    ASSERT_TRUE(upsert_raw_event_observation(db(), "tu:0", &value).ok());
  }
  ASSERT_TRUE(upsert_raw_event_observation(db(), "tu:0", nullptr).ok());
  EXPECT_EQ(rows_of("raw_event_observations"), 0);

  EXPECT_EQ(upsert("{}"), Json::object());  // one row, every column NULL
  EXPECT_EQ(rows_of("raw_event_observations"), 1);
}

TEST_F(BrainObservationWriteTest, ListsGoToTheirRelationsWithPositionsKept) {
  upsert(R"({
    "paths": ["  a.txt ", "  ", 3, "b.txt"],
    "queries": ["needle"],
    "expandedFolders": null, "expanded_folders": ["ignored"],
    "resolved_targets": ["not read"], "resolvedTargets": ["t"],
    "context_blocks": [{"editable_block_id": "b1"}],
    "expanded_entries": [{"path": "src", "kind": "dir", "lineCount": 2.5, "line_count": 40}]
  })");
  EXPECT_EQ(
      rows("SELECT relation, ordinal, path FROM raw_event_observation_paths ORDER BY relation, ordinal"),
      Json::parse(R"([["paths",0,"a.txt"],["paths",3,"b.txt"],["queries",0,"needle"],
                            ["resolved_targets",0,"t"]])"));
  EXPECT_EQ(rows("SELECT relation, ordinal, block_id FROM raw_event_observation_blocks"),
            Json::parse(R"([["context",0,"b1"]])"));
  EXPECT_EQ(rows("SELECT relation, ordinal, path, kind, line_count FROM raw_event_observation_entries"),
            Json::parse(R"([["expanded_entries",0,"src","dir",40]])"));

  Json folders = Json::parse(R"({"expanded_folders": ["f1"], "expandedEntries": [{"kind": "dir"}]})");
  exec("DELETE FROM raw_event_observation_paths");
  ASSERT_TRUE(upsert_raw_event_observation(db(), "tu:0", &folders).ok());
  EXPECT_EQ(rows("SELECT relation, path FROM raw_event_observation_paths"),
            Json::parse(R"([["expanded_folders","f1"]])"));
}

TEST_F(BrainObservationWriteTest, BlockEntryAndSourceElementRules) {
  Json blocks = Json::parse(R"([
    {"id": " ", "editable_block_id": "e1", "file_path": "a.rs", "signature_or_header": "fn a",
     "start_line": 3, "end": 9, "total_lines": 40, "completeFile": "yes", "complete_file": true,
     "edit_mode": "x", "content": "y", "lane": " l ", "block_role": "target", "kind": "fn"},
    {"path": "no id"},
    {"id": "b2", "path": "p", "file_path": "q", "name": "n", "start": 1.5, "completeFile": false},
    "text"
  ])");
  ASSERT_TRUE(write_observation_blocks(db(), "tu:0", "blocks", &blocks).ok());
  EXPECT_EQ(
      rows("SELECT ordinal, block_id, path, lane, kind, name, block_role, start_line, end_line, total_lines, "
           "complete_file, edit_mode, content FROM raw_event_observation_blocks ORDER BY ordinal"),
      Json::parse(R"([[0,"e1","a.rs","l","fn","fn a","target",3,9,40,1,null,null],
                            [2,"b2","p",null,null,"n",null,null,null,null,0,null,null]])"));

  Json entries = Json::parse(R"([{"kind": "file"}, {"path": "x", "lineCount": 7}])");
  ASSERT_TRUE(write_observation_entries(db(), "tu:0", &entries).ok());
  EXPECT_EQ(rows("SELECT relation, ordinal, path, kind, line_count FROM raw_event_observation_entries"),
            Json::parse(R"([["expanded_entries",1,"x",null,7]])"));

  Json sources = Json::parse(R"([{"url": " https://a.example/ ", "title": "  "}, {"title": "no url"},
                                 {"url": "https://b.example/", "title": "B"}])");
  ASSERT_TRUE(write_observation_sources(db(), "tu:0", &sources).ok());
  EXPECT_EQ(rows("SELECT ordinal, title, url FROM raw_event_observation_sources ORDER BY ordinal"),
            Json::parse(R"([[0,null,"https://a.example/"],[2,"B","https://b.example/"]])"));

  Json not_a_list = Json::parse(R"({"url": "https://c.example/"})");
  ASSERT_TRUE(write_observation_sources(db(), "tu:0", &not_a_list).ok());
  ASSERT_TRUE(write_observation_paths(db(), "tu:0", "paths", nullptr).ok());
  EXPECT_EQ(rows_of("raw_event_observation_sources"), 2);
}

Json file_row(sqlite::Connection& db, std::int64_t ordinal) {
  auto statement = db.prepare(
      "SELECT path, block_id, operation, mode, status, start_line, end_line, content_hash, content_chars, "
      "replacement_chars, old_content_chars, old_content, new_content FROM raw_event_observation_files "
      "WHERE ordinal = ?");
  EXPECT_TRUE(statement.ok());
  EXPECT_TRUE(statement->bind(1, ordinal).ok());
  return named_values(*statement, 0, "no file row " + std::to_string(ordinal));
}

TEST_F(BrainObservationWriteTest, CompletedChangesKeepContentsByOperation) {
  struct Case {
    const char* change;
    const char* stored;
  };
  const Case cases[] = {
      {R"({"kind": "Create", "new_content": "x"})", R"({"operation": "Create"})"},
      {R"({"operation": "edit", "old_content": "", "new_content": "a\r\nb\r\n\r"})",
       R"({"operation": "edit", "old_content": "", "new_content": "a\nb\n\r"})"},
      {R"({"operation": "EDIT"})", R"({"operation": "EDIT"})"},
      {R"({"operation": "replace", "old_content": "", "new_content": "x"})", R"({"operation": "replace"})"},
      {R"({"operation": "replace", "oldContent": " o ", "newContent": "n"})",
       R"({"operation": "replace", "old_content": " o ", "new_content": "n"})"},
      {R"({"operation": "replace", "old_content": 5, "oldContent": "o"})",
       R"({"operation": "replace", "old_content": "o"})"},
      {R"({"kind": 5, "operation": "create", "old_content": "o", "new_content": "n"})",
       R"({"operation": "create", "old_content": "o", "new_content": "n"})"},
      {R"({"kind": 5, "operation": "create", "new_content": "n"})", R"({"operation": "create"})"},
      {R"({"old_content": "o", "new_content": "n"})", R"({"old_content": "o", "new_content": "n"})"},
  };
  for (const Case& c : cases) {
    exec("DELETE FROM raw_event_observation_files");
    Json list = Json::array({Json::parse(c.change)});
    ASSERT_TRUE(write_observation_file_changes(db(), "tu:0", "completed_changes", &list).ok());
    EXPECT_EQ(file_row(db(), 0), Json::parse(c.stored)) << c.change;
  }
}

TEST_F(BrainObservationWriteTest, FileRowsReadRangesAndFallbacks) {
  Json list = Json::parse(R"([
    "not an object",
    {"path": " a.txt ", "editable_block_id": "b", "kind": "modify", "status": "done",
     "editRange": {"start": 3, "end": 5, "mode": "replace"}, "start": 1,
     "hash": "h", "contentChars": 1.5, "bytes_written": 10, "replacementChars": 4, "oldContentChars": 2,
     "old_content": "o", "new_content": "n"},
    {"editRange": {"oldStart": 3}, "end_line": 9, "mode": "own", "content_bytes": 6, "contentHash": "c"},
    {"editRange": "3-5", "range": {"start": 2, "end": 4}, "start_line": 7},
    {"range": {"oldStart": 8, "oldEnd": 12}},
    {}
  ])");
  ASSERT_TRUE(write_observation_file_changes(db(), "tu:0", "edits", &list).ok());
  EXPECT_EQ(rows("SELECT relation, ordinal FROM raw_event_observation_files ORDER BY ordinal"),
            Json::parse(R"([["edits",1],["edits",2],["edits",3],["edits",4],["edits",5]])"));
  EXPECT_EQ(file_row(db(), 1), Json::parse(R"({"path": "a.txt", "block_id": "b", "operation": "modify",
      "mode": "replace", "status": "done", "start_line": 3, "end_line": 5, "content_hash": "h",
      "content_chars": 10, "replacement_chars": 4, "old_content_chars": 2})"));
  EXPECT_EQ(file_row(db(), 2), Json::parse(R"({"mode": "own", "start_line": 3, "end_line": 9,
      "content_hash": "c", "content_chars": 6})"));
  EXPECT_EQ(file_row(db(), 3), Json::parse(R"({"start_line": 7})"));
  EXPECT_EQ(file_row(db(), 4), Json::parse(R"({"start_line": 8, "end_line": 12})"));
  EXPECT_EQ(file_row(db(), 5), Json::object());

  for (const char* text : {"{}", "\"x\"", "null"}) {
    Json value = Json::parse(text);
    EXPECT_TRUE(write_observation_file_changes(db(), "tu:0", "files", &value).ok());
  }
  EXPECT_EQ(rows_of("raw_event_observation_files"), 5);
}

TEST_F(BrainObservationWriteTest, DatabaseErrorsStopTheWriteWithSqliteText) {
  // No raw event "gone:0": the foreign key refuses the main row, no side row is tried.
  Json observation = Json::parse(R"({"kind": "read", "paths": ["a"]})");
  auto orphan = upsert_raw_event_observation(db(), "gone:0", &observation);
  ASSERT_FALSE(orphan.ok());
  EXPECT_NE(orphan.error().find("FOREIGN KEY"), std::string::npos) << orphan.error();
  EXPECT_EQ(count("SELECT COUNT(*) FROM raw_event_observation_paths"), 0);

  // A failure among the file rows keeps the path rows written before it and skips the rest.
  exec(R"sql(CREATE TRIGGER refuse_files BEFORE INSERT ON raw_event_observation_files
             BEGIN SELECT RAISE(ABORT, 'files refused'); END;)sql");
  observation = Json::parse(R"({"kind": "edit", "paths": ["a"], "files": [{"path": "a"}],
                                "blocks": [{"id": "b"}], "sources": [{"url": "u"}]})");
  auto refused = upsert_raw_event_observation(db(), "tu:0", &observation);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "files refused");
  EXPECT_EQ(rows_of("raw_event_observations"), 1);
  EXPECT_EQ(rows_of("raw_event_observation_paths"), 1);
  EXPECT_EQ(rows_of("raw_event_observation_blocks"), 0);
  EXPECT_EQ(rows_of("raw_event_observation_sources"), 0);
}

TEST_F(BrainObservationWriteTest, OneWriterServesManyEvents) {
  exec(R"sql(INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type)
             VALUES ('tu:1', 'e1', 'th', 'tu', 1, 'tool_result');)sql");
  ObservationWriter writer(db());
  Json first = Json::parse(R"({"kind": "a", "paths": ["x", "y"], "sources": [{"url": "u1"}]})");
  Json second = Json::parse(R"({"kind": "b", "summary": "s", "paths": ["z"], "sources": [{"url": "u2"}]})");
  ASSERT_TRUE(writer.upsert("tu:0", &first).ok());
  ASSERT_TRUE(writer.upsert("tu:1", &second).ok());
  EXPECT_EQ(rows("SELECT storage_id, kind, summary FROM raw_event_observations ORDER BY storage_id"),
            Json::parse(R"([["tu:0","a",null],["tu:1","b","s"]])"));
  EXPECT_EQ(
      rows("SELECT storage_id, ordinal, path FROM raw_event_observation_paths ORDER BY storage_id, ordinal"),
      Json::parse(R"([["tu:0",0,"x"],["tu:0",1,"y"],["tu:1",0,"z"]])"));
  EXPECT_EQ(rows("SELECT storage_id, url FROM raw_event_observation_sources ORDER BY storage_id"),
            Json::parse(R"([["tu:0","u1"],["tu:1","u2"]])"));
}

}  // namespace
}  // namespace quorvex::brain
