#pragma once
// Small helpers of the workspace index tests: writing files, reading rows back, and the two
// set-ups most suites start from (an empty index store; a project folder with its store beside it).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "testing/temp_dir.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/index_build.h"
#include "workspace/index_store.h"

namespace quorvex::workspace::index_test {

inline void put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A walked entry's type as the walk tests write it.
inline std::string walked_type_name(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "folder";
    case std::filesystem::file_type::regular: return "file";
    case std::filesystem::file_type::symlink: return "link";
    default: return "other";
  }
}

// The first column of every row, as text.
inline std::vector<std::string> column(sqlite::Connection& db, std::string_view sql) {
  std::vector<std::string> values;
  auto statement = db.prepare(sql);
  EXPECT_TRUE(statement.ok()) << statement.error();
  if (!statement.ok()) return values;
  while (true) {
    auto row = statement->step();
    EXPECT_TRUE(row.ok()) << row.error();
    if (!row.ok() || !*row) break;
    values.push_back(statement->column_text(0));
  }
  return values;
}

inline std::int64_t count(sqlite::Connection& db, std::string_view sql) {
  auto value = db.query_int(sql);
  EXPECT_TRUE(value.ok()) << value.error();
  return value.ok() ? *value : -1;
}

inline sqlite::Connection open_existing(const std::filesystem::path& store) {
  auto db = sqlite::Connection::open(store, {.create = false});
  EXPECT_TRUE(db.ok()) << db.error();
  return std::move(*db);
}

// A fresh, empty index store with its schema, open as `db_`.
class EmptyIndexStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_workspace_blocks_db(dir_.path() / "workspace-blocks.sqlite");
    ASSERT_TRUE(opened.ok()) << opened.error();
    db_ = std::move(*opened);
    ASSERT_TRUE(ensure_workspace_index_schema(db_).ok());
  }

  quorvex::testing::TempDir dir_;
  sqlite::Connection db_;
};

// An empty project folder `root_` and the path of its index store `store_`; build() indexes it.
class IndexedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    std::filesystem::create_directories(root_);
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
  }

  void build() { ASSERT_TRUE(ensure_workspace_index(root_, store_).ok()); }

  quorvex::testing::TempDir dir_;
  std::filesystem::path root_;
  std::filesystem::path store_;
  ConcernSnapshotCache snapshots_;
};

}  // namespace quorvex::workspace::index_test
