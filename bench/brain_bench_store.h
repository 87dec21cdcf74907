// Filling a brain store for the benchmarks: a few turns stored through the API
// (upsert_brain_turn, shaped by tests/testing/brain_turn_fixture.h), then copied
// row for row under new ids with SQL, so a store of tens of thousands of turns
// is made in seconds instead of the minutes one upsert per turn takes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "brain/history_store.h"
#include "brain/turn_upsert.h"
#include "sqlite/sqlite.h"
#include "testing/brain_turn_fixture.h"

namespace quorvex::bench {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

inline void check(const Status& status, const char* what) {
  if (!status.ok()) fail(std::string(what) + ": " + status.error());
}

// A store object of its own on `store` (not vetted), as the application opens one.
inline std::shared_ptr<brain::HistoryStore> open_bench_store(const std::filesystem::path& store) {
  auto opened = brain::HistoryStore::open(store);
  if (!opened.ok()) fail(opened.error());
  return std::move(opened).value();
}

// Stores `turns` turns of the fixture's shape in `thread` through the API.
inline void upsert_sample_turns(const std::filesystem::path& store, const std::string& thread, int turns) {
  auto object = open_bench_store(store);
  for (int index = 0; index < turns; ++index) {
    check(brain::upsert_brain_turn(*object, thread, testing::sample_tool_turn(index)), "upsert");
  }
}

// Copies every turn of thread `from` (with its raw events, observations and
// model-call traces) into thread `to`: ids get `suffix` appended, turn indexes
// are raised by `index_offset`; the thread row is copied when `to` has none.
class ThreadCopier {
 public:
  explicit ThreadCopier(sqlite::Connection& db) : db_(db) {
    const std::string kTurns = "(SELECT id FROM turns WHERE thread_id = ?1)";
    add("threads", "INSERT OR IGNORE INTO threads ({cols}) SELECT {vals} FROM threads WHERE id = ?1",
        {{"id", "?2"}});
    add("turns", "INSERT INTO turns ({cols}) SELECT {vals} FROM turns WHERE thread_id = ?1",
        {{"id", "id || ?3"}, {"thread_id", "?2"}, {"turn_index", "turn_index + ?4"}});
    // Rows are found through the turns of the thread, on the indexes every store has.
    add("raw_events", "INSERT INTO raw_events ({cols}) SELECT {vals} FROM raw_events WHERE turn_id IN " + kTurns,
        {{"storage_id", "storage_id || ?3"}, {"thread_id", "?2"}, {"turn_id", "turn_id || ?3"}});
    for (const char* table : {"raw_event_observations", "raw_event_observation_paths", "raw_event_observation_files",
                              "raw_event_observation_blocks", "raw_event_observation_sources",
                              "raw_event_observation_entries"}) {
      add(table,
          std::string("INSERT INTO ") + table + " ({cols}) SELECT {vals} FROM " + table +
              " WHERE storage_id IN (SELECT storage_id FROM raw_events WHERE turn_id IN " + kTurns + ")",
          {{"storage_id", "storage_id || ?3"}});
    }
    add("model_call_traces",
        "INSERT INTO model_call_traces ({cols}) SELECT {vals} FROM model_call_traces "
        "WHERE turn_id IN " + kTurns,
        {{"storage_id", "storage_id || ?3"}, {"turn_id", "turn_id || ?3"}});
  }

  void copy(const std::string& from, const std::string& to, const std::string& suffix, std::int64_t index_offset) {
    for (auto& statement : statements_) {
      statement.reset();
      check(statement.bind(1, from), "bind");
      check(statement.bind(2, to), "bind");
      check(statement.bind(3, suffix), "bind");
      check(statement.bind(4, index_offset), "bind");
      check(statement.run(), "copy rows");
    }
  }

 private:
  struct Replacement {
    std::string column;
    std::string value;
  };

  // `{cols}` becomes the table's columns, `{vals}` the same list with the replacements.
  void add(const std::string& table, std::string sql, const std::vector<Replacement>& replacements) {
    auto info = db_.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    if (!info.ok()) fail(info.error());
    check(info->bind(1, table), "bind");
    std::string columns;
    std::string values;
    for (;;) {
      auto row = info->step();
      if (!row.ok()) fail(row.error());
      if (!*row) break;
      const std::string name = info->column_text(0);
      std::string value = name;
      for (const auto& replacement : replacements) {
        if (replacement.column == name) value = replacement.value;
      }
      columns += (columns.empty() ? "" : ", ") + name;
      values += (values.empty() ? "" : ", ") + value;
    }
    sql.replace(sql.find("{cols}"), 6, columns);
    sql.replace(sql.find("{vals}"), 6, values);
    // The statements after the first must see every parameter: SQLite numbers them by the highest used.
    sql += " AND ?1 IS NOT NULL AND ?2 IS NOT NULL AND ?3 IS NOT NULL AND ?4 IS NOT NULL";
    auto statement = db_.prepare(sql);
    if (!statement.ok()) fail(statement.error() + "\n" + sql);
    statements_.push_back(std::move(statement).value());
  }

  sqlite::Connection& db_;
  std::vector<sqlite::Statement> statements_;
};

// A store holding `target_turns` turns in `target` (a multiple of the
// template's 10, which are stored through the API) and `other_threads` other
// threads of 10 turns each.
inline void fill_bench_store(const std::filesystem::path& store, const std::string& target, int target_turns,
                             int other_threads) {
  constexpr int kTemplateTurns = 10;
  const std::string kTemplate = "bench-template";
  upsert_sample_turns(store, kTemplate, kTemplateTurns);
  auto object = open_bench_store(store);
  auto db = object->writer();
  if (!db.ok()) fail(db.error());
  sqlite::Transaction fill(*db, sqlite::TransactionMode::kImmediate);
  check(fill.begun(), "begin");
  ThreadCopier copier(*db);
  for (int block = 0; block * kTemplateTurns < target_turns; ++block) {
    copier.copy(kTemplate, target, "-t" + std::to_string(block), block * kTemplateTurns);
  }
  for (int other = 0; other < other_threads; ++other) {
    copier.copy(kTemplate, "other-" + std::to_string(other), "-o" + std::to_string(other), 0);
  }
  check(db->exec("DELETE FROM threads WHERE id = 'bench-template'"), "drop the template");
  check(fill.commit(), "commit");
}

}  // namespace quorvex::bench
