#include "sqlite/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace quorvex::sqlite {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  Connection open_db() {
    auto connection = Connection::open(dir_.path() / "db.sqlite");
    EXPECT_TRUE(connection.ok()) << connection.error();
    return std::move(connection).value();
  }
  quorvex::testing::TempDir dir_;
};

TEST_F(SqliteTest, OpenSetsWalBusyTimeoutAndForeignKeys) {
  Connection db = open_db();
  auto fk = db.query_int("PRAGMA foreign_keys");
  ASSERT_TRUE(fk.ok()) << fk.error();
  EXPECT_EQ(*fk, 1);
  auto busy = db.query_int("PRAGMA busy_timeout");
  ASSERT_TRUE(busy.ok());
  EXPECT_EQ(*busy, 5000);
  auto mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.ok());
  ASSERT_TRUE(*mode->step());
  EXPECT_EQ(mode->column_text(0), "wal");
}

// A connection for one thread at a time has no lock of its own; the default one locks every call.
TEST_F(SqliteTest, AConnectionOpenedUnserializedHasNoLockOfItsOwn) {
  Connection serialized = open_db();
  EXPECT_NE(sqlite3_db_mutex(serialized.raw()), nullptr);
  auto unserialized = Connection::open(dir_.path() / "db.sqlite", {.serialized = false});
  ASSERT_TRUE(unserialized.ok()) << unserialized.error();
  EXPECT_EQ(sqlite3_db_mutex(unserialized->raw()), nullptr);
  EXPECT_TRUE(unserialized->exec("CREATE TABLE t (x)").ok());
}

// Kept log files stay beside the store after the last connection closes, with everything written folded into
// the store (so a copy of the store file alone has every row); by default both go with the last connection.
TEST_F(SqliteTest, KeptLogFilesOutliveTheLastConnectionAndHoldNothingUnfolded) {
  for (const bool keep : {false, true}) {
    const std::filesystem::path file = dir_.path() / (keep ? "kept.sqlite" : "default.sqlite");
    const std::filesystem::path log = file.string() + "-wal";
    const std::filesystem::path index = file.string() + "-shm";
    for (int round = 0; round < 2; ++round) {
      {
        auto db = Connection::open(file, {.keep_log_files = keep});
        ASSERT_TRUE(db.ok()) << db.error();
        ASSERT_TRUE(db->exec("CREATE TABLE IF NOT EXISTS t (x); INSERT INTO t VALUES (1)").ok());
        EXPECT_TRUE(std::filesystem::exists(log)) << keep;
      }
      EXPECT_EQ(std::filesystem::exists(log), keep) << keep;
      EXPECT_EQ(std::filesystem::exists(index), keep) << keep;
    }
    // The rows are in the store itself: a copy of the file alone has them.
    const std::filesystem::path copy = dir_.path() / (keep ? "kept-copy.sqlite" : "default-copy.sqlite");
    std::filesystem::copy_file(file, copy);
    auto alone = Connection::open(copy, {.create = false});
    ASSERT_TRUE(alone.ok()) << alone.error();
    auto rows = alone->query_int("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(*rows, 2) << keep;
  }
}

TEST_F(SqliteTest, BindAndReadEveryType) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (i INTEGER, f REAL, s TEXT, b BLOB, n TEXT)").ok());
  auto insert = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)");
  ASSERT_TRUE(insert.ok()) << insert.error();
  ASSERT_TRUE(insert->bind(1, std::int64_t{1} << 40).ok());
  ASSERT_TRUE(insert->bind(2, 2.5).ok());
  ASSERT_TRUE(insert->bind(3, std::string_view("a\0b'c", 5)).ok());
  ASSERT_TRUE(insert->bind_blob(4, {0, 1, 255}).ok());
  ASSERT_TRUE(insert->bind(5, std::optional<std::string>()).ok());
  ASSERT_TRUE(insert->run().ok());
  EXPECT_EQ(db.changes(), 1);
  EXPECT_EQ(db.last_insert_rowid(), 1);

  auto select = db.prepare("SELECT i, f, s, b, n FROM t");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(select->column_count(), 5);
  EXPECT_EQ(select->column_name(2), "s");
  EXPECT_EQ(select->column_int64(0), std::int64_t{1} << 40);
  EXPECT_DOUBLE_EQ(select->column_double(1), 2.5);
  EXPECT_EQ(select->column_text(2), std::string("a\0b'c", 5));
  EXPECT_EQ(select->column_blob(3), (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_TRUE(select->column_is_null(4));
  EXPECT_EQ(select->column_optional_text(4), std::nullopt);
  EXPECT_FALSE(*select->step());
}

std::size_t statements_on(const Connection& db) {
  std::size_t count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.raw(), nullptr); s != nullptr; s = sqlite3_next_stmt(db.raw(), s)) ++count;
  return count;
}

// A kept statement is compiled once per connection and comes back reset, its bindings cleared, even when it
// was left mid-way through its rows or another of the same text was out at once.
TEST_F(SqliteTest, KeptStatementsComeBackResetAndAreCompiledOnce) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (k TEXT, v INTEGER); INSERT INTO t VALUES ('a', 1), ('a', 2), ('b', 3)").ok());
  constexpr std::string_view kSelect = "SELECT v FROM t WHERE k = ?1 ORDER BY v";
  for (int round = 0; round < 3; ++round) {
    auto select = db.prepare_kept(kSelect);
    ASSERT_TRUE(select.ok()) << select.error();
    EXPECT_FALSE(db.idle());
    ASSERT_TRUE(select->bind(1, "a").ok());
    ASSERT_TRUE(*select->step());  // one row of two, then given back
    EXPECT_EQ(select->column_int64(0), 1);
  }
  EXPECT_TRUE(db.idle());
  EXPECT_EQ(statements_on(db), 1u);
  {
    auto unbound = db.prepare_kept(kSelect);  // no binding: ?1 is NULL again
    ASSERT_TRUE(unbound.ok());
    EXPECT_FALSE(*unbound->step());
    auto second = db.prepare_kept(kSelect);  // the same text while the first is out
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(second->bind(1, "b").ok());
    ASSERT_TRUE(*second->step());
    EXPECT_EQ(second->column_int64(0), 3);
    EXPECT_EQ(statements_on(db), 2u);
  }
  EXPECT_EQ(statements_on(db), 1u);
  EXPECT_TRUE(db.idle());

  // The table made again under it: the kept statement is compiled anew by SQLite when it next runs.
  ASSERT_TRUE(db.exec("DROP TABLE t; CREATE TABLE t (v INTEGER, k TEXT); INSERT INTO t VALUES (7, 'a')").ok());
  {
    auto select = db.prepare_kept(kSelect);
    ASSERT_TRUE(select.ok());
    ASSERT_TRUE(select->bind(1, "a").ok());
    ASSERT_TRUE(*select->step());
    EXPECT_EQ(select->column_int64(0), 7);
  }

  // A connection moved with its kept statements keeps them; closing finalizes them.
  Connection moved = std::move(db);
  {
    auto select = moved.prepare_kept(kSelect);
    ASSERT_TRUE(select.ok());
    EXPECT_EQ(statements_on(moved), 1u);
  }
  EXPECT_TRUE(moved.idle());
  moved.close();
  EXPECT_FALSE(moved.is_open());
}

// A kept statement lent out keeps its place on the connection; one still lent when the connection
// closes is finalized once, as it comes back.
TEST_F(SqliteTest, AKeptStatementLentOutKeepsItsPlaceAndOneLentAtCloseIsFinalizedOnce) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (5)").ok());
  constexpr std::string_view kSelect = "SELECT v FROM t";
  sqlite3_stmt* first = nullptr;
  {
    auto select = db.prepare_kept(kSelect);
    ASSERT_TRUE(select.ok());
    first = sqlite3_next_stmt(db.raw(), nullptr);
  }
  for (int round = 0; round < 3; ++round) {
    auto select = db.prepare_kept(kSelect);
    ASSERT_TRUE(select.ok());
    EXPECT_EQ(sqlite3_next_stmt(db.raw(), nullptr), first) << "round " << round;  // the one compiled first
    EXPECT_EQ(statements_on(db), 1u);
    ASSERT_TRUE(*select->step());
    EXPECT_EQ(select->column_int64(0), 5);
  }
  {
    auto lent = db.prepare_kept(kSelect);
    ASSERT_TRUE(lent.ok());
    ASSERT_TRUE(*lent->step());
    db.close();
    EXPECT_FALSE(db.is_open());
  }
  Connection again = open_db();
  auto count = again.query_int("SELECT count(*) FROM t");
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(*count, 1);
}

TEST_F(SqliteTest, IdleMeansNoTransactionAndNoStatementOutAndKeptOnesAreBounded) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER)").ok());
  EXPECT_TRUE(db.idle());
  {
    Transaction open(db, TransactionMode::kDeferred);
    ASSERT_TRUE(open.begun().ok());
    EXPECT_FALSE(db.idle());
  }
  {
    auto plain = db.prepare("SELECT v FROM t");
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(db.idle());
  }
  EXPECT_TRUE(db.idle());
  for (int i = 0; i < 70; ++i) {
    auto select = db.prepare_kept("SELECT v + " + std::to_string(i) + " FROM t");
    ASSERT_TRUE(select.ok());
  }
  EXPECT_EQ(statements_on(db), 64u);
  EXPECT_TRUE(db.idle());
}

TEST_F(SqliteTest, ErrorsCarrySqliteMessages) {
  Connection db = open_db();
  auto bad = db.prepare("SELECT * FROM missing_table");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "no such table: missing_table");
  auto exec = db.exec("NOT SQL");
  ASSERT_FALSE(exec.ok());
  EXPECT_NE(exec.error().find("syntax error"), std::string::npos);
}

TEST_F(SqliteTest, ForeignKeyCascadesRun) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id) ON DELETE CASCADE);"
                      "INSERT INTO p VALUES (1); INSERT INTO c VALUES (10, 1);")
                  .ok());
  ASSERT_TRUE(db.exec("DELETE FROM p").ok());
  EXPECT_EQ(*db.query_int("SELECT COUNT(*) FROM c"), 0);
  EXPECT_FALSE(db.exec("INSERT INTO c VALUES (11, 99)").ok());
}

TEST_F(SqliteTest, TransactionCommitsOrRollsBack) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER)").ok());
  {
    Transaction tx(db, TransactionMode::kImmediate);
    ASSERT_TRUE(tx.begun().ok());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1)").ok());
    EXPECT_FALSE(tx.commit_or_rollback(Err("boom")).ok());
  }
  {
    Transaction tx(db, TransactionMode::kImmediate);
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (2)").ok());
    // Dropped without commit: rolled back.
  }
  {
    Transaction tx(db, TransactionMode::kImmediate);
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (3)").ok());
    ASSERT_TRUE(tx.commit_or_rollback({}).ok());
  }
  EXPECT_EQ(*db.query_int("SELECT group_concat(v) = '3' FROM t"), 1);
}

// The files this process holds open whose name SQLite gives its temporary files.
int open_temporary_files() {
  int found = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    if (!unreadable && target.find("etilqs_") != std::string::npos) ++found;
  }
  return found;
}

// A statement that changes many rows inside a transaction journals the pages it changes so that it
// can be undone alone; a store's statements (a turn's rows rewritten, traces with their byte
// counts) do so on every write. Those journals stay in memory: no page goes out to a temporary file.
TEST_F(SqliteTest, AStatementsJournalInsideATransactionStaysInMemory) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"
                      "CREATE TABLE counts (n INTEGER); INSERT INTO counts VALUES (0);"
                      "CREATE TRIGGER t_counted AFTER UPDATE ON t BEGIN UPDATE counts SET n = n + 1; END;")
                  .ok());
  {
    Transaction fill(db, TransactionMode::kImmediate);
    for (int i = 0; i < 400; ++i) {
      auto insert = db.prepare("INSERT INTO t (v) VALUES (?)");
      ASSERT_TRUE(insert.ok());
      ASSERT_TRUE(insert->bind(1, std::string(3000, char('a' + i % 26))).ok());
      ASSERT_TRUE(insert->step().ok());
    }
    ASSERT_TRUE(fill.commit().ok());
  }
  const int before = open_temporary_files();
  Transaction tx(db, TransactionMode::kImmediate);
  ASSERT_TRUE(tx.begun().ok());
  ASSERT_TRUE(db.exec("UPDATE counts SET n = 0").ok());
  // About 1.2 MB of existing pages changed by one statement, its trigger run for each row.
  ASSERT_TRUE(db.exec("UPDATE t SET v = upper(v)").ok());
  ASSERT_TRUE(db.exec("UPDATE t SET v = lower(v) WHERE id % 2 = 0").ok());
  EXPECT_EQ(open_temporary_files(), before);
  ASSERT_TRUE(tx.commit().ok());
  EXPECT_EQ(*db.query_int("SELECT n FROM counts"), 600);
  EXPECT_EQ(*db.query_int("SELECT COUNT(*) FROM t WHERE v = upper(v)"), 200);
}

TEST_F(SqliteTest, GarbageFileIsNotADatabase) {
  {
    std::ofstream out(dir_.path() / "db.sqlite", std::ios::binary);
    out << std::string(4096, 'x');
  }
  auto connection = Connection::open(dir_.path() / "db.sqlite");
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error(), "file is not a database");
}

TEST_F(SqliteTest, MissingFileWithoutCreateFails) {
  OpenOptions options;
  options.create = false;
  EXPECT_FALSE(Connection::open(dir_.path() / "none.sqlite", options).ok());
}

}  // namespace
}  // namespace quorvex::sqlite
