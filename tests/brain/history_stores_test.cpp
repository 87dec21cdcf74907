// The store objects of workspace brain store files: one object per file and owner, the schema
// upkeep run when it opens and not again, reads beside a write, closing.
#include "brain/history_stores.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "brain/brain_schema.h"
#include "brain/thread_list.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "testing/brain_store_fixture.h"
#include "testing/brain_turn_fixture.h"

namespace quorvex::brain {
namespace {

namespace fs = std::filesystem;

class HistoryStoresTest : public quorvex::testing::BrainStoreTest {};

TEST_F(HistoryStoresTest, OneObjectPerFileHoweverItsPathIsSpelled) {
  const fs::path other = dir_.path() / "other" / std::string(paths::kBrainFileName);
  auto first = stores_.open(store_path());
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string doubled = dir_.path().string() + "//" + std::string(paths::kBrainFileName);
  for (const fs::path& same : {store_path(), fs::path(doubled)}) {
    auto again = stores_.open(same);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->get(), first->get()) << same;
  }
  auto second = stores_.open(other);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(second->get(), first->get());
  EXPECT_EQ((*second)->file(), other);
  EXPECT_TRUE(fs::exists(other)) << "its folder is made and the store created";
}

TEST_F(HistoryStoresTest, OpensAtOnceFromManyThreadsShareOneObject) {
  std::vector<HistoryStore*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      auto opened = stores_.open(store_path());
      if (opened.ok()) seen[i] = opened->get();
    });
  }
  for (auto& thread : threads) thread.join();
  for (HistoryStore* object : seen) EXPECT_EQ(object, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

TEST_F(HistoryStoresTest, TheSchemaUpkeepRunsWhenTheObjectOpensAndNotOnEachOperation) {
  HistoryStore& opened = store();
  // Another hand removes what the upkeep writes; operations on the open object leave it removed.
  exec("DELETE FROM meta WHERE key = '" + std::string(kShapeVersionKey) + "'");
  ASSERT_TRUE(upsert_brain_turn(opened, "t", quorvex::testing::sample_tool_turn(0)).ok());
  ASSERT_TRUE(list_brain_threads(opened).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key = '" + std::string(kShapeVersionKey) + "'"), 0);

  // A new owner opens the file again and runs the upkeep once more.
  HistoryStores later;
  ASSERT_TRUE(later.open(store_path()).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key = '" + std::string(kShapeVersionKey) + "'"), 1);
}

TEST_F(HistoryStoresTest, AReadGoesBesideAnOpenWriteAndSeesWhatWasCommitted) {
  HistoryStore& opened = store();
  ASSERT_TRUE(upsert_brain_turn(opened, "kept", quorvex::testing::sample_tool_turn(0)).ok());
  auto writer = opened.writer();
  ASSERT_TRUE(writer.ok()) << writer.error();
  sqlite::Transaction open_write(*writer, sqlite::TransactionMode::kImmediate);
  ASSERT_TRUE(open_write.begun().ok()) << open_write.begun().error();
  ASSERT_TRUE(writer->exec("INSERT INTO threads (id, title) VALUES ('uncommitted', 'U')").ok());

  auto reader = opened.reader();
  ASSERT_TRUE(reader.ok()) << reader.error();
  EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM threads"), 1);
}

TEST_F(HistoryStoresTest, ClosingEndsTheObjectAndTheOwnerOpensAFreshOne) {
  auto held = stores_.open(store_path());
  ASSERT_TRUE(held.ok()) << held.error();
  ASSERT_TRUE(upsert_brain_turn(**held, "t", quorvex::testing::sample_tool_turn(0)).ok());
  stores_.close_all();
  EXPECT_FALSE(fs::exists(store_path().string() + "-wal")) << "the last connection to close folds the log in";

  EXPECT_TRUE((*held)->closed());
  const std::string closed = "history store closed: " + store_path().string();
  EXPECT_EQ((*held)->writer().error(), closed);
  EXPECT_EQ((*held)->reader().error(), closed);
  auto listed = list_brain_threads(**held);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), closed);

  auto fresh = stores_.open(store_path());
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_NE(fresh->get(), held->get());
  auto index = list_brain_threads(**fresh);
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_EQ(index->threads.size(), 1u);
}

TEST_F(HistoryStoresTest, ClosingWithinAFolderLeavesOtherFoldersOpenAndMakesTheStoreAfresh) {
  const fs::path folder = dir_.path() / "cache";
  const fs::path inside = folder / std::string(paths::kBrainFileName);
  const fs::path beside = dir_.path() / "cache-other" / std::string(paths::kBrainFileName);
  auto in_folder = stores_.open(inside);
  auto other = stores_.open(beside);
  ASSERT_TRUE(in_folder.ok() && other.ok());
  ASSERT_TRUE(upsert_brain_turn(**in_folder, "t", quorvex::testing::sample_tool_turn(0)).ok());

  // The folder goes, as a cache reset removes it.
  stores_.close_within(folder);
  fs::remove_all(folder);
  EXPECT_TRUE((*in_folder)->closed());
  EXPECT_FALSE((*other)->closed()) << "a folder whose name only begins the same is another folder";

  auto fresh = stores_.open(inside);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_NE(fresh->get(), in_folder->get());
  EXPECT_TRUE(fs::exists(inside)) << "the store is made again in the new folder";
  auto index = list_brain_threads(**fresh);
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_TRUE(index->threads.empty());
}

// A long chat's store grows to tens of MiB while a turn touches few of its pages: neither the write
// connection nor a read connection keeps more than its bound of them, however much of the store it reads.
TEST_F(HistoryStoresTest, EachConnectionKeepsItsPageCacheWithinItsBoundHoweverMuchItReads) {
  HistoryStore& opened = store();
  {
    auto writer = opened.writer();
    ASSERT_TRUE(writer.ok()) << writer.error();
    // About 6 MB of rows, a row to a page: three times SQLite's own bound of 2,000 KiB a connection.
    ASSERT_TRUE(writer
                    ->exec("CREATE TABLE filler(body BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO filler SELECT randomblob(3000) FROM n")
                    .ok());
  }
  struct Case {
    const char* name;
    bool write;
  };
  for (const Case& c : {Case{"write connection", true}, Case{"read connection", false}}) {
    auto connection = c.write ? opened.writer() : opened.reader();
    ASSERT_TRUE(connection.ok()) << c.name << ": " << connection.error();
    auto rows = connection->query_int("SELECT count(*) FROM filler WHERE length(body) = 3000");
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.error();
    EXPECT_EQ(*rows, 2000) << c.name;
    int used = 0;
    int highest = 0;
    ASSERT_EQ(sqlite3_db_status(connection->raw(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_LE(used, 512 * 1024) << c.name << " holds " << used << " bytes of pages";
    EXPECT_GT(used, 0) << c.name;
  }
}

// A long turn commits after each round. The log takes every commit and is folded into the file only once
// it holds 32 MiB, not at SQLite's 4 MiB; a process killed before that loses none of what it committed.
TEST_F(HistoryStoresTest, ARunOfCommitsStaysInTheLogAndAKilledProcessLosesNoneOfThem) {
  const fs::path file = dir_.path() / "killed" / std::string(paths::kBrainFileName);
  constexpr int kCommits = 60;  // of 100 KB each: half again SQLite's own bound
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto opened = HistoryStore::open(file);
    if (!opened.ok()) ::_exit(2);
    for (int at = 0; at < kCommits; ++at) {
      auto writer = (*opened)->writer();
      if (!writer.ok()) ::_exit(3);
      const std::string sql = at == 0 ? "CREATE TABLE rounds(body BLOB); INSERT INTO rounds VALUES (randomblob(100000))"
                                      : "INSERT INTO rounds VALUES (randomblob(100000))";
      if (!writer->exec(sql).ok()) ::_exit(4);
    }
    ::raise(SIGKILL);
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended with " << status;
  const fs::path log = fs::path(file.string() + "-wal");
  ASSERT_TRUE(fs::exists(log));
  EXPECT_GE(fs::file_size(log), std::uintmax_t{kCommits} * 100000) << "the log was folded before it held its bound";

  HistoryStores owner;
  auto again = owner.open(file);
  ASSERT_TRUE(again.ok()) << again.error();
  auto reader = (*again)->reader();
  ASSERT_TRUE(reader.ok()) << reader.error();
  auto rows = reader->query_int("SELECT count(*) FROM rounds WHERE length(body) = 100000");
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(*rows, kCommits);
}

}  // namespace
}  // namespace quorvex::brain
