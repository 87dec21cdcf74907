#include "brain/brain_open.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "brain/brain_schema.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The store lies in folders that do not exist yet, as on a first run.
class BrainOpenTest : public quorvex::testing::BrainStoreTest {
 protected:
  BrainOpenTest() : BrainStoreTest(fs::path("nested") / "brain" / std::string(paths::kBrainFileName)) {}

  static void make_raw(const fs::path& file, std::string_view sql) {
    fs::create_directories(file.parent_path());
    sqlite::OpenOptions options;
    options.wal = false;
    auto db = sqlite::Connection::open(file, options);
    ASSERT_TRUE(db.ok()) << db.error();
    auto st = db->exec(sql);
    ASSERT_TRUE(st.ok()) << st.error();
  }

  std::vector<std::string> set_aside_files(std::string_view label) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store_path().parent_path())) {
      const std::string name = entry.path().filename().string();
      const std::string stem = fs::path(std::string(paths::kBrainFileName)).stem().string();
      if (name.rfind(stem + "." + std::string(label) + "-", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(BrainOpenTest, FreshStoreHasTheWholeSchema) {
  sqlite::Connection db = connect();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 21);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), 8);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = 'conversation_feed_ui_v1'"),
            1);
  // The five that keep the trace byte count.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 5);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_table_info('model_call_traces')"), 17);
  EXPECT_EQ(count(db, "PRAGMA user_version"), 1);
  EXPECT_EQ(count(db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_table_info('raw_event_observations')"), 37);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_table_info('conversation_feed_ui_v1')"), 68);
  auto shape = load_meta_value(db, kShapeVersionKey);
  ASSERT_TRUE(shape.ok());
  EXPECT_EQ(**shape, Json(2));
  auto stripped = load_meta_value(db, kStrippedTracesKey);
  ASSERT_TRUE(stripped.ok());
  EXPECT_EQ(**stripped, Json(true));
}

TEST_F(BrainOpenTest, ReopeningKeepsRowsAndSchema) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("INSERT INTO threads (id, title) VALUES ('t1', 'One');"
                        "INSERT INTO turns (id, thread_id, turn_index) VALUES ('u1', 't1', 0);")
                    .ok());
  }
  sqlite::Connection db = connect();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM turns"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 21);
  // Cascades are live on the returned connection.
  ASSERT_TRUE(db.exec("DELETE FROM threads").ok());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM turns"), 0);
}

TEST_F(BrainOpenTest, OlderFileGainsMissingColumnsAndTheView) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("ALTER TABLE turns DROP COLUMN remote_tunnel_run_id;"
                        "ALTER TABLE threads DROP COLUMN metadata_json;"
                        "ALTER TABLE raw_event_observation_files DROP COLUMN old_content;"
                        "ALTER TABLE raw_event_observation_files DROP COLUMN new_content;"
                        "DROP TRIGGER model_call_trace_bytes_inserted;"
                        "DROP TRIGGER model_call_trace_bytes_deleted;"
                        "DROP TRIGGER model_call_trace_bytes_updated;"
                        "ALTER TABLE model_call_traces DROP COLUMN request_parts_json;"
                        "ALTER TABLE model_call_traces DROP COLUMN body_pruned_at;"
                        "ALTER TABLE workspace_mutation_files DROP COLUMN created_folders_json;"
                        "DROP VIEW conversation_feed_ui_v1;"
                        "DELETE FROM meta;"
                        "INSERT INTO threads (id, title) VALUES ('t1', 'Kept');")
                    .ok());
  }
  sqlite::Connection db = connect();
  for (const auto& [table, column] : std::vector<std::pair<std::string, std::string>>{
           {"turns", "remote_tunnel_run_id"},
           {"threads", "metadata_json"},
           {"raw_event_observation_files", "old_content"},
           {"raw_event_observation_files", "new_content"},
           {"model_call_traces", "request_parts_json"},
           {"model_call_traces", "body_pruned_at"},
           {"workspace_mutation_files", "created_folders_json"}}) {
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'"), 1)
        << table << "." << column;
  }
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM threads WHERE title = 'Kept'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'"), 1);
}

TEST_F(BrainOpenTest, ShapeVersionAsTextRunsTheScriptAndIsRewritten) {
  { sqlite::Connection db = connect(); }
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("DROP VIEW conversation_feed_ui_v1;"
                        "UPDATE meta SET value_json = '\"2\"' WHERE key = 'desktopWorkspaceBrainShapeVersion'")
                    .ok());
  }
  sqlite::Connection db = connect();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'"), 1);
  auto shape = load_meta_value(db, kShapeVersionKey);
  ASSERT_TRUE(shape.ok());
  EXPECT_EQ(**shape, Json(kShapeVersion));
}

// Shape 2 holds every table, column, index and trigger of the store: what came later is made at every
// open. A store an earlier build marked 3 (for the raw_events thread index) is read as an older
// shape: the script runs over it, keeping what it holds, and it is marked 2 again.
TEST_F(BrainOpenTest, AStoreMarkedThreeOpensWithItsRowsAndIsMarkedTwo) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("INSERT INTO threads (id, title) VALUES ('t1', 'Kept');"
                        "INSERT INTO turns (id, thread_id, turn_index) VALUES ('u1', 't1', 0);"
                        "INSERT INTO model_call_traces (storage_id, turn_id, trace_index, trace_json) "
                        "VALUES ('u1:0', 'u1', 0, '{\"model\":\"m\"}');"
                        "UPDATE meta SET value_json = '3' WHERE key = 'desktopWorkspaceBrainShapeVersion'")
                    .ok());
  }
  sqlite::Connection db = connect();
  auto shape = load_meta_value(db, kShapeVersionKey);
  ASSERT_TRUE(shape.ok() && shape->has_value());
  EXPECT_EQ(**shape, Json(2));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM threads WHERE title = 'Kept'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM model_call_traces WHERE trace_json = '{\"model\":\"m\"}'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_raw_events_thread_turn'"), 1);
}

// A current store that lacks what came after shape 2 gets it at the next open, without the script.
TEST_F(BrainOpenTest, ACurrentStoreGainsTheLaterIndexTableAndTriggers) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("DROP INDEX idx_raw_events_thread_turn;"
                        "DROP TABLE model_call_trace_parts;"
                        "DROP TRIGGER model_call_trace_bytes_inserted;"
                        "DROP TABLE raw_event_observation_flights;"
                        "DROP TABLE raw_event_observation_failures;"
                        "DROP TABLE raw_event_observation_inspections;"
                        "DROP TABLE raw_event_observation_reads;"
                        "DROP TABLE raw_event_observation_browser_steps;")
                    .ok());
  }
  sqlite::Connection db = connect();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_raw_events_thread_turn', "
                      "'model_call_trace_parts', 'model_call_trace_bytes_inserted', "
                      "'raw_event_observation_flights', 'raw_event_observation_failures', "
                      "'raw_event_observation_inspections', 'raw_event_observation_reads', "
                      "'raw_event_observation_browser_steps')"),
            8);
}

TEST_F(BrainOpenTest, GarbageFileIsSetAsideAndReplaced) {
  fs::create_directories(store_path().parent_path());
  {
    std::ofstream out(store_path(), std::ios::binary);
    out << std::string(8192, 'g');
  }
  store();  // vetted before its first open
  sqlite::Connection db = connect();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 21);
  const auto aside = set_aside_files("unreadable");
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream kept(store_path().parent_path() / aside[0], std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(8192, 'g'));
}

TEST_F(BrainOpenTest, FolderAtTheFilePathIsSetAside) {
  fs::create_directories(store_path() / "inner");
  store();
  sqlite::Connection db = connect();
  EXPECT_TRUE(fs::is_regular_file(store_path()));
  EXPECT_EQ(set_aside_files("unreadable").size(), 1u);
}

TEST_F(BrainOpenTest, LegacyFileIsSetAsideWithoutImport) {
  make_raw(store_path(),
           "CREATE TABLE desktop_threads (id TEXT, blob TEXT);"
           "CREATE TABLE threads (id TEXT PRIMARY KEY, title TEXT NOT NULL);"
           "INSERT INTO threads VALUES ('old', 'Old');");
  store();
  sqlite::Connection db = connect();
  EXPECT_EQ(set_aside_files("legacy-desktop-blob").size(), 1u);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM threads"), 0);
}

TEST_F(BrainOpenTest, CurrentFileImportsLegacyTablesAndDropsThem) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("INSERT INTO tab_thread_map VALUES ('tab-1', 'keep'), ('tab-2', 'old');"
                        "INSERT INTO meta VALUES ('workspace', '{\"name\":\"w\"}');")
                    .ok());
  }
  // The file is vetted only before its first open, so legacy tables added now are imported.
  store();
  {
    auto db = sqlite::Connection::open(store_path());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("CREATE TABLE desktop_threads (id TEXT);"
                         "CREATE TABLE desktop_tab_thread_map (scope TEXT, thread_id TEXT);"
                         "CREATE TABLE desktop_meta (key TEXT, value_json TEXT);"
                         "INSERT INTO desktop_tab_thread_map VALUES ('tab-2', 'new'), ('tab-3', 'three');"
                         "INSERT INTO desktop_meta VALUES ('extra', '[1]');")
                    .ok());
  }
  sqlite::Connection db = connect();
  auto stmt = db.prepare("SELECT group_concat(scope || '=' || thread_id, ',') FROM "
                         "(SELECT * FROM tab_thread_map ORDER BY scope)");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(stmt->column_text(0), "tab-1=keep,tab-2=new,tab-3=three");
  auto extra = load_meta_value(db, "extra");
  ASSERT_TRUE(extra.ok());
  EXPECT_EQ(**extra, Json::array({1}));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'desktop_%'"), 0);
  EXPECT_TRUE(set_aside_files("legacy-desktop-blob").empty());
}

TEST_F(BrainOpenTest, StripRemovesOnlyTheTracesKey) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec(R"sql(
      INSERT INTO threads (id, title) VALUES ('t', 'T');
      INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES
        ('only', 't', 0, '{"modelCallTraces":[1]}'),
        ('both', 't', 1, '{"modelCallTraces":[1],"model":"m"}'),
        ('inside', 't', 2, '{"note":"\"modelCallTraces\""}'),
        ('broken', 't', 3, '{"modelCallTraces" oops');
      DELETE FROM meta WHERE key = 'strippedModelCallTraces';
    )sql").ok());
  }
  sqlite::Connection db = connect();
  auto stmt = db.prepare("SELECT id, metadata_json FROM turns ORDER BY turn_index");
  ASSERT_TRUE(stmt.ok());
  std::vector<std::optional<std::string>> values;
  while (*stmt->step()) values.push_back(stmt->column_optional_text(1));
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], std::nullopt);
  EXPECT_EQ(values[1], std::optional<std::string>("{\"model\":\"m\"}"));
  EXPECT_EQ(values[2], std::optional<std::string>("{\"note\":\"\\\"modelCallTraces\\\"\"}"));
  EXPECT_EQ(values[3], std::optional<std::string>("{\"modelCallTraces\" oops"));
}

TEST_F(BrainOpenTest, StripIsSkippedOnceMarked) {
  {
    sqlite::Connection db = connect();
    ASSERT_TRUE(db.exec("INSERT INTO threads (id, title) VALUES ('t', 'T');"
                        "INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES "
                        "('u', 't', 0, '{\"modelCallTraces\":[]}')")
                    .ok());
  }
  sqlite::Connection db = connect();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM turns WHERE metadata_json IS NOT NULL"), 1);
}

TEST_F(BrainOpenTest, ConcurrentFirstOpensBothSucceed) {
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < errors.size(); ++i) {
    threads.emplace_back([&, i] {
      auto db = open_brain_connection(store_path());
      if (!db.ok()) errors[i] = db.error();
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& error : errors) EXPECT_EQ(error, "");
}

using BrainMetaTest = quorvex::testing::BrainStoreTest;

TEST_F(BrainMetaTest, UnparsableMetaValueReadsAsAbsent) {
  exec("INSERT INTO meta VALUES ('bad', 'not json')");
  auto bad = load_meta_value(db(), "bad");
  ASSERT_TRUE(bad.ok());
  EXPECT_FALSE(bad->has_value());
  auto missing = load_meta_value(db(), "missing");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

}  // namespace
}  // namespace quorvex::brain
