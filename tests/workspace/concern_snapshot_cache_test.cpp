// The concern snapshots a cache keeps: one per store while the store's stamp stays, renewed by a
// write to that store alone, a few stores at a time, and nothing shared between two caches.

#include "workspace/concern_snapshot_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/concern_index.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

using Snapshot = std::shared_ptr<const ConcernFileRows>;

class ConcernSnapshotCacheTest : public ::testing::Test {
 protected:
  // A store with the concern tables and one file's row.
  sqlite::Connection store(const std::string& name) {
    auto opened = sqlite::Connection::open(dir_.path() / name);
    EXPECT_TRUE(opened.ok()) << opened.error();
    sqlite::Connection db = std::move(*opened);
    EXPECT_TRUE(ensure_concern_tables(db).ok());
    add_file(db, "/" + name + ".ts");
    return db;
  }

  static void add_file(sqlite::Connection& db, const std::string& path) {
    ASSERT_TRUE(db.exec("INSERT INTO workspace_file_concern (file_path, token_count) VALUES ('" + path + "', 3)").ok());
  }

  static Snapshot read(ConcernSnapshotCache& cache, sqlite::Connection& db) {
    auto read = cache.read(db);
    EXPECT_TRUE(read.ok()) << read.error();
    return read.ok() ? *read : nullptr;
  }

  quorvex::testing::TempDir dir_;
};

TEST_F(ConcernSnapshotCacheTest, AWriteRenewsOnlyTheWrittenStoresSnapshot) {
  sqlite::Connection one = store("one");
  sqlite::Connection two = store("two");
  ConcernSnapshotCache cache;
  const Snapshot one_first = read(cache, one);
  const Snapshot two_first = read(cache, two);
  ASSERT_TRUE(one_first && two_first);
  EXPECT_EQ(read(cache, one), one_first);
  EXPECT_EQ(read(cache, two), two_first);

  add_file(one, "/added.ts");
  const Snapshot one_renewed = read(cache, one);
  ASSERT_TRUE(one_renewed);
  EXPECT_NE(one_renewed, one_first);
  ASSERT_EQ(one_renewed->size(), 2u);
  EXPECT_EQ(one_renewed->path(1), "/added.ts");
  EXPECT_EQ(read(cache, one), one_renewed);
  EXPECT_EQ(read(cache, two), two_first);
}

TEST_F(ConcernSnapshotCacheTest, TwoCachesKeepTheirOwnSnapshots) {
  sqlite::Connection db = store("shared");
  ConcernSnapshotCache first;
  ConcernSnapshotCache second;
  const Snapshot first_kept = read(first, db);
  const Snapshot second_kept = read(second, db);
  ASSERT_TRUE(first_kept && second_kept);
  EXPECT_NE(first_kept, second_kept);  // each read the store itself

  // Token rows kept under one cache's snapshot are not seen through the other's.
  first_kept->keep_token_rows("parser", std::make_shared<const ConcernFileRows::TokenRows>(
                                            ConcernFileRows::TokenRows{{0, 2}}));
  EXPECT_NE(read(first, db)->kept_token_rows("parser"), nullptr);
  EXPECT_EQ(read(second, db)->kept_token_rows("parser"), nullptr);

  add_file(db, "/later.ts");
  const Snapshot first_renewed = read(first, db);
  EXPECT_NE(first_renewed, first_kept);
  EXPECT_EQ(first_renewed->kept_token_rows("parser"), nullptr);
  const Snapshot second_renewed = read(second, db);
  EXPECT_NE(second_renewed, second_kept);
  EXPECT_NE(second_renewed, first_renewed);
  EXPECT_EQ(second_renewed->size(), 2u);
}

TEST_F(ConcernSnapshotCacheTest, FourStoresAreKeptAtATime) {
  std::vector<sqlite::Connection> stores;
  for (int i = 0; i <= static_cast<int>(ConcernSnapshotCache::kMaxStores); ++i) {
    stores.push_back(store("store" + std::to_string(i)));
  }
  ConcernSnapshotCache cache;
  std::vector<Snapshot> kept;
  for (sqlite::Connection& db : stores) kept.push_back(read(cache, db));
  // The fifth store's snapshot pushed out the first's, read longest ago; the other four stay.
  for (std::size_t i = stores.size() - 1; i >= 1; --i) EXPECT_EQ(read(cache, stores[i]), kept[i]) << i;
  EXPECT_NE(read(cache, stores[0]), kept[0]);
}

TEST_F(ConcernSnapshotCacheTest, StoresWithoutAStampOrAFileAreReadEveryTime) {
  ConcernSnapshotCache cache;
  // Opened without creating: a store in memory names no file of the folder.
  auto memory = sqlite::Connection::open(":memory:", {.create = false, .wal = false});
  ASSERT_TRUE(memory.ok()) << memory.error();
  ASSERT_TRUE(ensure_concern_tables(*memory).ok());
  add_file(*memory, "/memory.ts");
  const Snapshot in_memory = read(cache, *memory);
  ASSERT_TRUE(in_memory);
  EXPECT_EQ(in_memory->size(), 1u);
  EXPECT_NE(read(cache, *memory), in_memory);

  sqlite::Connection unstamped = store("unstamped");
  ASSERT_TRUE(unstamped.exec("DELETE FROM workspace_concern_stamp").ok());
  const Snapshot first = read(cache, unstamped);
  ASSERT_TRUE(first);
  EXPECT_NE(read(cache, unstamped), first);
}

// A store that lacks one piece of the concern layout (a trigger, the stamp or its table) gets it back
// from the next ensure, and a write then draws a new stamp again, so a cache follows the store.
TEST_F(ConcernSnapshotCacheTest, AMissingPieceOfTheLayoutIsMadeAgain) {
  const char* removals[] = {
      "DROP TRIGGER workspace_file_concern_added",
      "DROP TRIGGER workspace_file_concern_removed",
      "DELETE FROM workspace_concern_stamp",
      "DROP TABLE workspace_concern_stamp",
  };
  int index = 0;
  for (const char* removal : removals) {
    sqlite::Connection db = store("store" + std::to_string(index++));
    ASSERT_TRUE(ensure_concern_tables(db).ok());  // a second ensure on a whole layout changes nothing
    auto kept = read_concern_stamp(db);
    ASSERT_TRUE(kept.ok() && kept->has_value()) << removal;
    EXPECT_EQ(*read_concern_stamp(db), *kept) << removal;

    ASSERT_TRUE(db.exec(removal).ok()) << removal;
    ASSERT_TRUE(ensure_concern_tables(db).ok()) << removal;
    auto stamp = read_concern_stamp(db);
    ASSERT_TRUE(stamp.ok()) << removal << ": " << stamp.error();
    ASSERT_TRUE(stamp->has_value()) << removal;

    add_file(db, "/after.ts");
    auto after_add = read_concern_stamp(db);
    ASSERT_TRUE(after_add.ok() && after_add->has_value()) << removal;
    ASSERT_TRUE(db.exec("DELETE FROM workspace_file_concern WHERE file_path = '/after.ts'").ok());
    auto after_remove = read_concern_stamp(db);
    ASSERT_TRUE(after_remove.ok() && after_remove->has_value()) << removal;
    // random() draws 64 bits: two equal draws in a row do not happen by chance.
    EXPECT_NE(**after_add, **stamp) << removal;
    EXPECT_NE(**after_remove, **after_add) << removal;
  }
}

}  // namespace
}  // namespace quorvex::workspace
