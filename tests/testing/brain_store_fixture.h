#pragma once
// A workspace brain store in a temporary folder for one test, always opened through
// the store's own open so every test runs on the real schema. The operations run on
// the store object `store()` of the test's own store owner; the SQL helpers run on one
// connection kept for the whole test (opened on first use); `connect()` gives a
// separate one, as another caller would have.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brain/history_stores.h"
#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace quorvex::testing {

class BrainStoreTest : public ::testing::Test {
 protected:
  // A column name and its value for `insert_row`; no value stores NULL.
  using Cell = std::pair<std::string, std::optional<std::string>>;

  // `relative` is where the store file lies below the temporary folder.
  explicit BrainStoreTest(std::filesystem::path relative = std::string(paths::kBrainFileName));

  std::filesystem::path store_path() const { return dir_.path() / relative_; }

  // The store object of the store, from the test's owner `stores_` (opened on first use; the test
  // fails with an exception when it cannot open).
  brain::HistoryStore& store();

  // A new connection to the store; a test failure (and a closed connection) when it cannot open.
  sqlite::Connection connect();
  // The connection the helpers below share, opened on first use.
  sqlite::Connection& db();
  // Makes the store exist now (for fixtures whose tests expect it from the start).
  void open_store();

  // Runs one or more statements on the shared connection; a failure is fatal to the helper.
  void exec(const std::string& sql);
  // The first column of the first row as an integer; -1 for no row, NULL or a failed query.
  std::int64_t count(const std::string& sql);
  static std::int64_t count(sqlite::Connection& connection, const std::string& sql);
  // The first column of the first row as text; nothing for no row or NULL.
  std::optional<std::string> text(const std::string& sql);
  // Every row as an array of its values (null, integer or text), in query order.
  Json rows(const std::string& sql);
  // Every row with its columns joined by '|' (NULL as "NULL"), the rows joined by ';'.
  std::string joined_rows(const std::string& sql);
  // The first two columns of every row, as first -> second.
  std::map<std::string, std::string> text_pairs(const std::string& sql);

  // One row of `table` with the columns given; the others keep their defaults. Names are the test's own.
  void insert_row(const std::string& table, const std::vector<Cell>& cells);
  // A thread titled "T" holding `turns`, indexed from 0 in the order given.
  void add_thread_with_turns(const std::string& thread, const std::vector<std::string>& turns);
  // One column of the thread row `id`: "<null>" for NULL, "<none>" when there is no such thread.
  std::string thread_column(const std::string& id, const std::string& column);

  quorvex::testing::TempDir dir_;
  // The test's store owner; declared after the folder so it closes before the folder goes.
  brain::HistoryStores stores_;

 private:
  // Hands every row of `sql` to `take`; a query that fails is a test failure.
  void each_row(const std::string& sql, const std::function<void(const sqlite::Statement&)>& take);

  std::filesystem::path relative_;
  // Declared after the folder so it closes before the folder goes.
  sqlite::Connection db_;
};

// A store object of its own on `file`, not vetted, as a writer of another process would open it;
// it closes when the last handle goes. A test failure (and nothing) when it cannot open.
std::shared_ptr<brain::HistoryStore> open_history_store(const std::filesystem::path& file);

}  // namespace quorvex::testing
