#pragma once
// Small helpers of the workspace index tests: writing files and reading rows back.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"

namespace quorvex::workspace::index_test {

inline void put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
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

}  // namespace quorvex::workspace::index_test
