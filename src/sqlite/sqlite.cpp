#include "sqlite/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "sqlite/set_aside.h"
#include "support/private_files.h"

namespace quorvex::sqlite {

namespace {

// Statements kept on one connection at most; one returned beyond it is finalized.
constexpr std::size_t kMaxKeptStatements = 64;

// A statement that may change several rows inside a transaction journals the original of each page
// it changes, so that it alone can be undone. SQLite keeps that journal in memory up to 64 KiB and
// then moves it to a temporary file, where every later statement of the transaction writes its
// pages again: a turn's seal, whose trace rows carry triggers, wrote about as many bytes there as
// into the store's log. The journal stays in memory in small blocks instead (a bound of our own
// would make SQLite take the whole bound as one block for every such statement); it holds at most
// the pages one statement changes.
constexpr int kStatementJournalInMemory = -1;

// The library's process-wide settings, made before its first use here. A library another part of
// the process started first keeps its defaults.
void configure_library() {
  static std::once_flag once;
  std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory); });
}

// Store files hold the user's conversations and tool output: only the user may read them. A new
// file is made with mode 0600 before SQLite opens it, so its log and shared-memory index (which
// SQLite makes with the store's mode) are private from the start; a file, log or index an older
// version made readable is tightened. A failure here is left to SQLite's own open to report.
void make_store_private(const std::filesystem::path& file, bool may_create) {
  if (may_create) {
    (void)prepare_private_file(file);
  } else {
    (void)tighten_private_file(file);
  }
  for (std::string_view suffix : kJournalSuffixes) {
    (void)tighten_private_file(std::filesystem::path(file.native() + std::string(suffix)));
  }
}

std::string message_of(sqlite3* db, int rc) {
  if (db != nullptr) {
    const char* text = sqlite3_errmsg(db);
    if (text != nullptr && *text != '\0') return text;
  }
  return sqlite3_errstr(rc);
}

// SQLite's message for a failed call, of kind kStoreDamaged when the file is not a database or is
// corrupt (a schema that cannot be read included: SQLite reports it as SQLITE_CORRUPT).
Err error_of(std::string message, int rc) {
  const int primary = rc & 0xff;
  const bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  return Err(std::move(message), damaged ? ErrorKind::kStoreDamaged : ErrorKind::kOther);
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      home_(std::exchange(other.home_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    home_ = std::exchange(other.home_, nullptr);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  if (home_ != nullptr) {
    home_->keep(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  home_ = nullptr;
}

Status Statement::check(int rc) const {
  if (rc == SQLITE_OK) return {};
  return error_of(message_of(db_, rc), rc);
}

Status Statement::bind(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind(int index, double value) { return check(sqlite3_bind_double(stmt_, index, value)); }

Status Statement::bind(int index, std::string_view text) {
  return check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, std::nullptr_t) { return check(sqlite3_bind_null(stmt_, index)); }

Status Statement::bind_blob(int index, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return check(sqlite3_bind_zeroblob(stmt_, index, 0));
  return check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return error_of(message_of(db_, rc), rc);
}

Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row.ok()) return Err(row);
    if (!*row) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name != nullptr ? name : "";
}

ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return ColumnType::kInteger;
    case SQLITE_FLOAT: return ColumnType::kFloat;
    case SQLITE_TEXT: return ColumnType::kText;
    case SQLITE_BLOB: return ColumnType::kBlob;
    default: return ColumnType::kNull;
  }
}

std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }

std::string Statement::column_text(int index) const { return std::string(column_text_view(index)); }

std::string_view Statement::column_text_view(int index) const {
  const auto* text = sqlite3_column_text(stmt_, index);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, index))};
}

std::optional<std::string> Statement::column_optional_text(int index) const {
  if (column_is_null(index)) return std::nullopt;
  return column_text(index);
}

std::optional<std::int64_t> Statement::column_optional_int64(int index) const {
  if (column_is_null(index)) return std::nullopt;
  return column_int64(index);
}

std::vector<std::uint8_t> Statement::column_blob(int index) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  if (data == nullptr || size <= 0) return {};
  return std::vector<std::uint8_t>(data, data + size);
}

namespace {

// Switching a file to WAL needs an exclusive lock, and SQLite does not run the
// busy handler for it: concurrent first opens of one file would fail at once
// with "database is locked". Retry within the busy time-out instead.
Status switch_to_wal(Connection& connection, int busy_timeout_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto st = connection.exec("PRAGMA journal_mode=WAL");
    if (st.ok() || connection.last_error_code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= give_up) {
      return st;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

// ---- Connection ----

Result<Connection> Connection::open(const std::filesystem::path& file, const OpenOptions& options) {
  configure_library();
  int flags = options.serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
  if (options.read_only) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
  }
  make_store_private(file, !options.read_only && options.create);
  Connection connection;
  const int rc = sqlite3_open_v2(file.c_str(), &connection.db_, flags, nullptr);
  if (rc != SQLITE_OK) return error_of(message_of(connection.db_, rc), rc);
  sqlite3_extended_result_codes(connection.db_, 0);
  sqlite3_busy_timeout(connection.db_, options.busy_timeout_ms);
  // Debian's build leaves foreign keys off; our cascades depend on them.
  if (auto st = connection.exec("PRAGMA foreign_keys=ON"); !st.ok()) return Err(st);
  if (options.wal && !options.read_only) {
    // This is also the first real read of the file, so a file that is not a
    // database fails here with SQLite's own message.
    if (auto st = switch_to_wal(connection, options.busy_timeout_ms); !st.ok()) return Err(st);
    // With WAL, NORMAL keeps every committed transaction through a crash of the
    // process; only the newest ones can be lost to a power failure. FULL would
    // sync the log on every commit.
    if (auto st = connection.exec("PRAGMA synchronous=NORMAL"); !st.ok()) return Err(st);
    if (options.keep_log_files) {
      int keep = 1;
      sqlite3_file_control(connection.db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
      if (auto st = connection.exec("PRAGMA journal_size_limit=4194304"); !st.ok()) return Err(st);
    }
  }
  return connection;
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      last_error_code_(other.last_error_code_),
      kept_(std::exchange(other.kept_, {})),
      kept_out_(std::exchange(other.kept_out_, 0)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    last_error_code_ = other.last_error_code_;
    kept_ = std::exchange(other.kept_, {});
    kept_out_ = std::exchange(other.kept_out_, 0);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::finalize_kept() {
  // A lent statement is finalized as it comes back, once its entry is gone.
  for (auto& [sql, kept] : kept_) {
    if (!kept.out) sqlite3_finalize(kept.stmt);
  }
  kept_.clear();
}

void Connection::close() {
  finalize_kept();
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void Connection::keep(sqlite3_stmt* stmt) {
  if (kept_out_ > 0) --kept_out_;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  const char* sql = sqlite3_sql(stmt);
  if (auto found = kept_.find(std::string_view(sql != nullptr ? sql : "")); found != kept_.end() && found->second.stmt == stmt) {
    found->second.out = false;
    return;
  }
  // One made while the kept one of its text was out, one beyond the bound, or one of a closed connection.
  sqlite3_finalize(stmt);
}

Result<Statement> Connection::prepare_kept(std::string_view sql) {
  const auto found = kept_.find(sql);
  if (found != kept_.end() && !found->second.out) {
    found->second.out = true;
    ++kept_out_;
    return Statement(db_, found->second.stmt, this);
  }
  auto made = prepare(sql);
  if (!made.ok()) return made;
  made->home_ = this;
  ++kept_out_;
  if (found == kept_.end() && kept_.size() < kMaxKeptStatements) {
    const char* text = sqlite3_sql(made->stmt_);
    kept_.try_emplace(text != nullptr ? std::string(text) : std::string(), KeptStatement{made->stmt_, true});
  }
  return made;
}

bool Connection::idle() const {
  if (db_ == nullptr || sqlite3_get_autocommit(db_) == 0 || kept_out_ > 0) return false;
  std::size_t statements = 0;
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_, nullptr); stmt != nullptr; stmt = sqlite3_next_stmt(db_, stmt)) {
    if (sqlite3_stmt_busy(stmt)) return false;
    ++statements;
  }
  return statements == kept_.size();
}

Status Connection::fail(int rc) {
  last_error_code_ = rc & 0xff;
  return error_of(message_of(db_, rc), rc);
}

Status Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string.
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return {};
  last_error_code_ = rc & 0xff;
  std::string message = error != nullptr ? error : sqlite3_errstr(rc);
  sqlite3_free(error);
  return error_of(std::move(message), rc);
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    if (stmt != nullptr) sqlite3_finalize(stmt);
    return Err(fail(rc));
  }
  return Statement(db_, stmt);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Connection::changes() const { return sqlite3_changes(db_); }

Result<std::int64_t> Connection::query_int(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt.ok()) return Err(stmt);
  auto row = stmt->step();
  if (!row.ok()) {
    last_error_code_ = sqlite3_errcode(db_) & 0xff;
    return Err(row);
  }
  if (!*row) return std::int64_t{0};
  return stmt->column_int64(0);
}

// ---- Transaction ----

Status commit_or_rollback(Connection& connection) {
  auto committed = connection.exec("COMMIT");
  // A failed COMMIT can leave the transaction open (a busy database, a
  // deferred constraint); it must not stay open on a connection in use.
  if (connection.is_open() && sqlite3_get_autocommit(connection.raw()) == 0) {
    (void)connection.exec("ROLLBACK");
  }
  return committed;
}

Transaction::Transaction(Connection& connection, TransactionMode mode) : connection_(connection) {
  begun_ = connection_.exec(mode == TransactionMode::kImmediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  open_ = begun_.ok();
}

Transaction::~Transaction() { rollback(); }

Status Transaction::commit() {
  if (!begun_.ok()) return begun_;
  if (!open_) return Err("transaction is not open");
  open_ = false;
  return sqlite::commit_or_rollback(connection_);
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  (void)connection_.exec("ROLLBACK");
}

Status Transaction::commit_or_rollback(Status work) {
  if (!work.ok()) {
    rollback();
    return work;
  }
  return commit();
}

}  // namespace quorvex::sqlite
