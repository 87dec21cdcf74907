#pragma once
// The statements SQLite runs on connections, recorded in the order they run: a test sees which of a
// lookup's reads lie inside one transaction. A trace follows the connections opened while it lives
// and those handed to `watch`; one trace at a time.

#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::testing {

class SqliteStatementTrace {
 public:
  SqliteStatementTrace();
  ~SqliteStatementTrace();
  SqliteStatementTrace(const SqliteStatementTrace&) = delete;
  SqliteStatementTrace& operator=(const SqliteStatementTrace&) = delete;

  // Records the statements of a connection opened before the trace.
  void watch(sqlite3* db);
  // The statements each connection ran, in order.
  std::vector<std::vector<std::string>> connections() const;

  void record(sqlite3* db, std::string sql);

 private:
  mutable std::mutex mutex_;
  std::map<sqlite3*, std::vector<std::string>> statements_;
};

// The statements of `statements` that `wanted` picks, which are not all inside one transaction (one
// BEGIN and its COMMIT or ROLLBACK); each with a note of where it ran. Empty when they all are (or none
// is picked).
std::vector<std::string> reads_outside_one_transaction(const std::vector<std::string>& statements,
                                                       const std::function<bool(const std::string&)>& wanted);

}  // namespace quorvex::testing
