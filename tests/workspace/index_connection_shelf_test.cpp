// The index connections a shelf keeps between lookups: lent again while idle and on the same file, reading
// what other connections wrote, opened anew for a store made again, never lent twice at once, never kept
// with a transaction left open, and a few stores at a time.

#include "workspace/index_connection_shelf.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

class IndexConnectionShelfTest : public ::testing::Test {
 protected:
  // A store holding one table of `rows` rows, written through a connection of its own.
  fs::path make_store(const std::string& name, int rows) {
    const fs::path file = dir_.path() / name;
    auto opened = sqlite::Connection::open(file);
    EXPECT_TRUE(opened.ok()) << opened.error();
    EXPECT_TRUE(opened->exec("CREATE TABLE IF NOT EXISTS t (x INTEGER)").ok());
    for (int i = 0; i < rows; ++i) EXPECT_TRUE(opened->exec("INSERT INTO t (x) VALUES (1)").ok());
    return file;
  }

  static void add_row(const fs::path& file) {
    auto opened = sqlite::Connection::open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_TRUE(opened->exec("INSERT INTO t (x) VALUES (2)").ok());
  }

  static std::int64_t rows(sqlite::Connection& db) {
    auto statement = db.prepare("SELECT count(*) FROM t");
    EXPECT_TRUE(statement.ok()) << statement.error();
    if (!statement.ok()) return -1;
    auto row = statement->step();
    EXPECT_TRUE(row.ok() && *row);
    return statement->column_int64(0);
  }

  // The rows the shelf's connection reads, and which connection it was.
  std::pair<std::int64_t, sqlite3*> read(IndexConnectionShelf& shelf, const fs::path& file) {
    auto lease = shelf.lend(file);
    EXPECT_TRUE(lease.ok()) << lease.error();
    if (!lease.ok()) return {-1, nullptr};
    return {rows(**lease), (*lease)->raw()};
  }

  quorvex::testing::TempDir dir_;
};

TEST_F(IndexConnectionShelfTest, TheKeptConnectionReadsWhatOtherConnectionsWrote) {
  const fs::path file = make_store("index.sqlite", 2);
  IndexConnectionShelf shelf;
  const auto [first_rows, first] = read(shelf, file);
  EXPECT_EQ(first_rows, 2);
  EXPECT_EQ(shelf.kept_count(), 1u);

  add_row(file);
  const auto [second_rows, second] = read(shelf, file);
  EXPECT_EQ(second_rows, 3);
  EXPECT_EQ(second, first) << "the idle connection is lent again";
}

TEST_F(IndexConnectionShelfTest, AStoreRemovedAndMadeAgainIsOpenedAnew) {
  const fs::path file = make_store("index.sqlite", 2);
  IndexConnectionShelf shelf;
  EXPECT_EQ(read(shelf, file).first, 2);

  ASSERT_TRUE(remove_store_files(file).ok());
  make_store("index.sqlite", 5);
  EXPECT_EQ(read(shelf, file).first, 5) << "the kept connection was on the removed file";
  EXPECT_EQ(shelf.kept_count(), 1u);

  // Replaced by another file moved over it.
  const fs::path other = make_store("other.sqlite", 7);
  fs::rename(other, file);
  EXPECT_EQ(read(shelf, file).first, 7);
}

TEST_F(IndexConnectionShelfTest, ALentConnectionIsNotLentAgainUntilItComesBack) {
  const fs::path file = make_store("index.sqlite", 1);
  IndexConnectionShelf shelf;
  sqlite3* kept = read(shelf, file).second;
  {
    auto held = shelf.lend(file);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ((*held)->raw(), kept);
    auto second = shelf.lend(file);
    ASSERT_TRUE(second.ok());
    EXPECT_NE((*second)->raw(), kept);
    EXPECT_EQ(rows(**second), 1);
    EXPECT_EQ(shelf.kept_count(), 0u);
  }
  // Both came back: one keeps the place, the other closed.
  EXPECT_EQ(shelf.kept_count(), 1u);
}

TEST_F(IndexConnectionShelfTest, AConnectionLeftInATransactionOrWithAStatementIsNotKept) {
  const fs::path file = make_store("index.sqlite", 1);
  IndexConnectionShelf shelf;
  {
    auto lease = shelf.lend(file);
    ASSERT_TRUE(lease.ok());
    ASSERT_TRUE((*lease)->exec("BEGIN").ok());
    EXPECT_EQ(rows(**lease), 1);
  }
  EXPECT_EQ(shelf.kept_count(), 0u);
  // A writer is not held back by a transaction the shelf let go.
  add_row(file);
  EXPECT_EQ(read(shelf, file).first, 2);
  EXPECT_EQ(shelf.kept_count(), 1u);

  std::optional<sqlite::Statement> left_behind;
  {
    auto lease = shelf.lend(file);
    ASSERT_TRUE(lease.ok());
    auto statement = (*lease)->prepare("SELECT 1");
    ASSERT_TRUE(statement.ok());
    left_behind.emplace(std::move(*statement));
  }
  EXPECT_EQ(shelf.kept_count(), 0u);
}

TEST_F(IndexConnectionShelfTest, KeepsAFewStoresTheOneLentLongestAgoGivingWay) {
  IndexConnectionShelf shelf;
  std::vector<fs::path> files;
  for (std::size_t i = 0; i <= IndexConnectionShelf::kMaxStores; ++i) {
    files.push_back(make_store("index" + std::to_string(i) + ".sqlite", int(i)));
  }
  std::vector<sqlite3*> connections;
  for (const fs::path& file : files) connections.push_back(read(shelf, file).second);
  EXPECT_EQ(shelf.kept_count(), IndexConnectionShelf::kMaxStores);
  for (std::size_t i = 1; i < files.size(); ++i) {
    EXPECT_EQ(read(shelf, files[i]).second, connections[i]) << i;
  }
  const auto [oldest_rows, oldest] = read(shelf, files[0]);
  EXPECT_EQ(oldest_rows, 0);
  EXPECT_EQ(shelf.kept_count(), IndexConnectionShelf::kMaxStores);
}

TEST_F(IndexConnectionShelfTest, LookupsFromSeveralThreadsEachReadTheStore) {
  const fs::path file = make_store("index.sqlite", 3);
  IndexConnectionShelf shelf;
  std::vector<std::thread> threads;
  std::vector<std::int64_t> seen(8, 0);
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        auto lease = shelf.lend(file);
        if (!lease.ok()) return;
        seen[t] += rows(**lease);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::int64_t total : seen) EXPECT_EQ(total, 150);
  EXPECT_EQ(shelf.kept_count(), 1u);
}

}  // namespace
}  // namespace quorvex::workspace
