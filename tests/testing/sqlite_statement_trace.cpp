#include "testing/sqlite_statement_trace.h"

#include <stdexcept>

namespace quorvex::testing {
namespace {

SqliteStatementTrace* g_trace = nullptr;

int on_statement(unsigned, void* context, void* statement, void*) {
  auto* trace = static_cast<SqliteStatementTrace*>(context);
  auto* prepared = static_cast<sqlite3_stmt*>(statement);
  const char* sql = sqlite3_sql(prepared);
  trace->record(sqlite3_db_handle(prepared), sql ? sql : "");
  return 0;
}

int on_open(sqlite3* db, const char**, const sqlite3_api_routines*) {
  if (g_trace) g_trace->watch(db);
  return SQLITE_OK;
}

bool starts_with_word(const std::string& sql, const char* word) {
  return sql.rfind(word, 0) == 0;
}

}  // namespace

SqliteStatementTrace::SqliteStatementTrace() {
  if (g_trace) throw std::logic_error("one statement trace at a time");
  g_trace = this;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(&on_open));
}

SqliteStatementTrace::~SqliteStatementTrace() {
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&on_open));
  std::lock_guard lock(mutex_);
  for (const auto& [db, statements] : statements_) sqlite3_trace_v2(db, 0, nullptr, nullptr);
  g_trace = nullptr;
}

void SqliteStatementTrace::watch(sqlite3* db) {
  {
    std::lock_guard lock(mutex_);
    statements_.try_emplace(db);
  }
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &on_statement, this);
}

std::vector<std::vector<std::string>> SqliteStatementTrace::connections() const {
  std::lock_guard lock(mutex_);
  std::vector<std::vector<std::string>> out;
  for (const auto& [db, statements] : statements_) out.push_back(statements);
  return out;
}

void SqliteStatementTrace::record(sqlite3* db, std::string sql) {
  std::lock_guard lock(mutex_);
  statements_[db].push_back(std::move(sql));
}

std::vector<std::string> reads_outside_one_transaction(const std::vector<std::string>& statements,
                                                       const std::function<bool(const std::string&)>& wanted) {
  int transaction = 0;  // the number of the open transaction; 0 outside one
  int count = 0;
  int first = -1;       // the transaction of the first picked statement
  std::vector<std::string> stray;
  for (const std::string& sql : statements) {
    if (starts_with_word(sql, "BEGIN")) {
      transaction = ++count;
      continue;
    }
    if (starts_with_word(sql, "COMMIT") || starts_with_word(sql, "ROLLBACK") || starts_with_word(sql, "END")) {
      transaction = 0;
      continue;
    }
    if (!wanted(sql)) continue;
    if (first < 0) first = transaction;
    if (transaction == 0) {
      stray.push_back("outside a transaction: " + sql);
    } else if (transaction != first) {
      stray.push_back("in transaction " + std::to_string(transaction) + ", not " + std::to_string(first) + ": " +
                      sql);
    }
  }
  return stray;
}

}  // namespace quorvex::testing
