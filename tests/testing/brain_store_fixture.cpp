#include "testing/brain_store_fixture.h"

#include <stdexcept>

#include "brain/brain_open.h"

namespace quorvex::testing {

BrainStoreTest::BrainStoreTest(std::filesystem::path relative) : relative_(std::move(relative)) {}

std::shared_ptr<brain::HistoryStore> open_history_store(const std::filesystem::path& file) {
  auto opened = brain::HistoryStore::open(file);
  if (!opened.ok()) {
    ADD_FAILURE() << "cannot open the brain store " << file << ": " << opened.error();
    return nullptr;
  }
  return std::move(opened).value();
}

brain::HistoryStore& BrainStoreTest::store() {
  auto opened = stores_.open(store_path());
  // The test stops here: gtest reports the exception as its failure.
  if (!opened.ok()) throw std::runtime_error("cannot open the brain store: " + opened.error());
  return **opened;
}

sqlite::Connection BrainStoreTest::connect() {
  auto opened = brain::open_brain_connection(store_path());
  if (!opened.ok()) {
    ADD_FAILURE() << "cannot open the brain store: " << opened.error();
    return sqlite::Connection();
  }
  return std::move(opened).value();
}

sqlite::Connection& BrainStoreTest::db() {
  if (!db_.is_open()) db_ = connect();
  return db_;
}

void BrainStoreTest::open_store() { ASSERT_TRUE(db().is_open()); }

void BrainStoreTest::exec(const std::string& sql) {
  auto done = db().exec(sql);
  ASSERT_TRUE(done.ok()) << done.error() << "\n" << sql;
}

std::int64_t BrainStoreTest::count(const std::string& sql) { return count(db(), sql); }

std::int64_t BrainStoreTest::count(sqlite::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement.ok()) << statement.error();
  if (!statement.ok()) return -1;
  auto row = statement->step();
  EXPECT_TRUE(row.ok()) << row.error();
  if (!row.ok() || !*row || statement->column_is_null(0)) return -1;
  return statement->column_int64(0);
}

std::optional<std::string> BrainStoreTest::text(const std::string& sql) {
  auto statement = db().prepare(sql);
  EXPECT_TRUE(statement.ok()) << statement.error();
  if (!statement.ok()) return std::nullopt;
  auto row = statement->step();
  EXPECT_TRUE(row.ok()) << row.error();
  if (!row.ok() || !*row) return std::nullopt;
  return statement->column_optional_text(0);
}

void BrainStoreTest::each_row(const std::string& sql,
                              const std::function<void(const sqlite::Statement&)>& take) {
  auto statement = db().prepare(sql);
  EXPECT_TRUE(statement.ok()) << statement.error();
  if (!statement.ok()) return;
  for (;;) {
    auto row = statement->step();
    EXPECT_TRUE(row.ok()) << row.error();
    if (!row.ok() || !*row) return;
    take(*statement);
  }
}

Json BrainStoreTest::rows(const std::string& sql) {
  Json out = Json::array();
  each_row(sql, [&](const sqlite::Statement& statement) {
    Json row = Json::array();
    for (int i = 0; i < statement.column_count(); ++i) {
      switch (statement.column_type(i)) {
        case sqlite::ColumnType::kNull:
          row.push_back(nullptr);
          break;
        case sqlite::ColumnType::kInteger:
          row.push_back(statement.column_int64(i));
          break;
        default:
          row.push_back(statement.column_text(i));
          break;
      }
    }
    out.push_back(std::move(row));
  });
  return out;
}

std::string BrainStoreTest::joined_rows(const std::string& sql) {
  std::string out;
  each_row(sql, [&](const sqlite::Statement& statement) {
    if (!out.empty()) out += ";";
    for (int i = 0; i < statement.column_count(); ++i) {
      out += (i > 0 ? "|" : "") + statement.column_optional_text(i).value_or("NULL");
    }
  });
  return out;
}

std::map<std::string, std::string> BrainStoreTest::text_pairs(const std::string& sql) {
  std::map<std::string, std::string> out;
  each_row(sql, [&](const sqlite::Statement& statement) {
    out[statement.column_text(0)] = statement.column_text(1);
  });
  return out;
}

void BrainStoreTest::insert_row(const std::string& table, const std::vector<Cell>& cells) {
  std::string names;
  std::string marks;
  for (const auto& cell : cells) {
    names += (names.empty() ? "" : ", ") + cell.first;
    marks += marks.empty() ? "?" : ", ?";
  }
  auto insert = db().prepare("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
  ASSERT_TRUE(insert.ok()) << insert.error();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    auto bound = insert->bind(static_cast<int>(i) + 1, cells[i].second);
    ASSERT_TRUE(bound.ok()) << bound.error();
  }
  auto ran = insert->run();
  ASSERT_TRUE(ran.ok()) << ran.error();
}

void BrainStoreTest::add_thread_with_turns(const std::string& thread, const std::vector<std::string>& turns) {
  insert_row("threads", {{"id", thread}, {"title", "T"}});
  for (std::size_t index = 0; index < turns.size(); ++index) {
    insert_row("turns", {{"id", turns[index]}, {"thread_id", thread}, {"turn_index", std::to_string(index)}});
  }
}

std::string BrainStoreTest::thread_column(const std::string& id, const std::string& column) {
  auto statement = db().prepare("SELECT " + column + " FROM threads WHERE id = ?");
  EXPECT_TRUE(statement.ok()) << statement.error();
  if (!statement.ok()) return "<error>";
  EXPECT_TRUE(statement->bind(1, id).ok());
  auto row = statement->step();
  if (!row.ok() || !*row) return "<none>";
  return statement->column_is_null(0) ? "<null>" : statement->column_text(0);
}

}  // namespace quorvex::testing
