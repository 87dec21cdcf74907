#pragma once
// Our one small SQLite layer: a connection (WAL, busy time-out, foreign keys on),
// prepared statements with typed bind/column by index, and a transaction guard.
// Errors carry SQLite's own message text, of kind ErrorKind::kStoreDamaged when
// the primary result code is SQLITE_CORRUPT or SQLITE_NOTADB (the file is not a
// database, is corrupt, or holds a schema that cannot be read), else kOther. A
// Connection belongs to one thread at a time; open one per operation.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvex::sqlite {

struct OpenOptions {
  bool create = true;        // make the file when missing
  bool read_only = false;
  bool wal = true;           // journal_mode=WAL (ignored for read-only)
  int busy_timeout_ms = 5000;
  // Off: the connection takes no lock of its own around each call, for one used by one thread at a
  // time (a short read that steps through many rows).
  bool serialized = true;
  // WAL only: the log and its index file stay beside the store when the last connection closes (the log
  // folded into the store and cut to at most 4 MiB), so that a store opened and closed again and again does
  // not make and delete both files every time.
  bool keep_log_files = false;
};

enum class ColumnType { kInteger, kFloat, kText, kBlob, kNull };

class Connection;

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in SQLite.
  Status bind(int index, std::int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Status bind(int index, double value);
  Status bind(int index, std::string_view text);
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, std::nullptr_t);
  Status bind_blob(int index, const std::vector<std::uint8_t>& bytes);
  template <class T>
  Status bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }

  // true when a row is ready, false when done.
  Result<bool> step();
  // Steps to the end (for statements that return no rows).
  Status run();
  void reset();

  // Columns are 0-based, as in SQLite.
  int column_count() const;
  std::string column_name(int index) const;
  ColumnType column_type(int index) const;
  bool column_is_null(int index) const { return column_type(index) == ColumnType::kNull; }
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  std::string column_text(int index) const;
  // The text in SQLite's own buffer, valid until the next step or reset.
  std::string_view column_text_view(int index) const;
  std::optional<std::string> column_optional_text(int index) const;
  std::optional<std::int64_t> column_optional_int64(int index) const;
  std::vector<std::uint8_t> column_blob(int index) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, Connection* home = nullptr) : db_(db), stmt_(stmt), home_(home) {}
  Status check(int rc) const;
  void release();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  Connection* home_ = nullptr;  // a kept statement goes back to its connection instead of being finalized
};

class Connection {
 public:
  // Opens (or makes) the file, sets the busy time-out, PRAGMA foreign_keys=ON and,
  // when asked, WAL. Any failure closes the handle again.
  static Result<Connection> open(const std::filesystem::path& file, const OpenOptions& options = {});

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  bool is_open() const { return db_ != nullptr; }
  // Runs one or more statements without parameters (our own constant SQL only).
  Status exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // The same, for a statement the connection runs again and again: once the statement is destroyed it is
  // reset, its bindings cleared, and kept for the next prepare_kept of the same text, so its text is
  // compiled once per connection. Our own constant SQL only. The connection must not be moved while one
  // is out.
  Result<Statement> prepare_kept(std::string_view sql);
  // Inside no transaction, and no statement out (kept statements waiting for their next use are fine).
  bool idle() const;
  std::int64_t last_insert_rowid() const;
  int changes() const;
  // The primary result code of the last failed call (SQLITE_NOTADB, SQLITE_CORRUPT, ...).
  int last_error_code() const { return last_error_code_; }
  // First column of the first row of a query, as an integer (e.g. PRAGMA user_version).
  Result<std::int64_t> query_int(std::string_view sql);
  void close();
  sqlite3* raw() const { return db_; }

 private:
  friend class Statement;
  Status fail(int rc);
  void keep(sqlite3_stmt* stmt);
  void finalize_kept();

  sqlite3* db_ = nullptr;
  int last_error_code_ = 0;
  // A kept statement keeps its entry, lent or not: an entry taken out and made again at every use cut
  // its node and its text anew from the heap each time, wherever a turn's short-lived blocks had just left
  // room, and there they stayed until the next use.
  struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    bool out = false;  // lent to a Statement
  };
  std::map<std::string, KeptStatement, std::less<>> kept_;  // by their SQL text
  std::size_t kept_out_ = 0;                                 // kept statements in use
};

// Runs COMMIT; when the connection is still inside a transaction afterwards
// (the commit failed), rolls it back. Returns the outcome of the commit.
Status commit_or_rollback(Connection& connection);

// kImmediate takes the write lock at BEGIN, waiting on the busy time-out: every
// transaction that writes uses it. A deferred transaction that has read cannot
// wait for the write lock (SQLite answers "database is locked" at once, without
// the busy handler, when a read lock would have to be upgraded, and a WAL
// snapshot that another writer moved past cannot be upgraded at all), and its
// read-modify-write would race other writers. kDeferred takes locks as the
// statements need them: for transactions that only read.
enum class TransactionMode { kDeferred, kImmediate };

// BEGIN of the given kind on construction; rolls back on destruction unless committed.
class Transaction {
 public:
  Transaction(Connection& connection, TransactionMode mode);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // The result of BEGIN; nothing else may run when it failed.
  const Status& begun() const { return begun_; }
  Status commit();
  void rollback();
  // Commits when `work` succeeded, rolls back otherwise; returns the first error.
  Status commit_or_rollback(Status work);

 private:
  Connection& connection_;
  Status begun_;
  bool open_ = false;
};

}  // namespace quorvex::sqlite
