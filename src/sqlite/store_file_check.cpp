#include "sqlite/store_file_check.h"

#include <sqlite3.h>

#include <utility>

#include "sqlite/sqlite.h"

namespace quorvex::sqlite {
namespace {

// The health a failed step of the check tells of.
FileCheck failed_check(Connection& db, std::string reason) {
  const int code = sqlite3_errcode(db.raw()) & 0xff;
  if (is_damage_code(code)) return {FileHealth::kDamaged, std::move(reason)};
  if (code == SQLITE_CANTOPEN) return {FileHealth::kUnopenable, std::move(reason)};
  return {FileHealth::kUnchecked, std::move(reason)};
}

}  // namespace

bool is_damage_code(int primary_code) {
  return primary_code == SQLITE_CORRUPT || primary_code == SQLITE_NOTADB;
}

FileCheck check_store_file(const std::filesystem::path& file, int busy_timeout_ms) {
  OpenOptions options;
  options.create = false;
  options.wal = false;
  options.busy_timeout_ms = busy_timeout_ms;
  auto opened = Connection::open(file, options);
  if (!opened.ok()) return {FileHealth::kUnopenable, opened.error()};
  Connection db = std::move(opened).value();

  auto check = db.prepare("PRAGMA quick_check(1)");
  if (!check.ok()) return failed_check(db, check.error());
  auto row = check->step();
  if (!row.ok()) return failed_check(db, row.error());
  if (!*row) return {FileHealth::kDamaged, sqlite3_errstr(SQLITE_CORRUPT)};
  std::string first = check->column_text(0);
  if (first == "ok") return {};
  for (char& c : first) {
    if (c == '\n') c = ' ';
  }
  // The report names the damaged page; the reason keeps SQLite's own words first.
  return {FileHealth::kDamaged, std::string(sqlite3_errstr(SQLITE_CORRUPT)) + " (" + first + ")"};
}

}  // namespace quorvex::sqlite
