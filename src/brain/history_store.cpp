#include "brain/history_store.h"

#include <string_view>
#include <utility>

#include <sqlite3.h>

#include "brain/brain_open.h"

namespace quorvex::brain {

namespace fs = std::filesystem;

namespace {

constexpr int kHistoryBusyTimeoutMs = 5000;

// Each connection's page cache is bounded at 256 KiB (SQLite's own bound is 2,000 KiB). A turn reads and
// writes few of the store's pages (the turn before it, the new turn's rows and trace parts, the index
// paths down to them); the rest of a long chat's store, tens of MiB, is read again from the file system's
// cache when it is needed. At the default, the writer's and the readers' caches filled over the chat's
// first hundreds of turns and kept about 2.5 MiB more of the heap resident, with the pages their blocks pinned
// (bench/README.md, "The history store's page caches bounded").
constexpr std::string_view kBoundPageCache = "PRAGMA cache_size=-256";

Status bound_page_cache(sqlite::Connection& connection) { return connection.exec(kBoundPageCache); }

// The write connection folds the log into the file once the log holds 8,192 pages (32 MiB) rather than
// SQLite's 1,000. A turn commits after each of its rounds and each commit rewrites the same few pages
// (the turn's row, the ends of the event table and its indexes) beside the round's new rows; folded every
// 4 MiB, a long turn wrote those pages into the file again at each of many checkpoints. Every commit is
// in the log before it returns, so a process killed between checkpoints loses nothing.
constexpr std::string_view kCheckpointPages = "PRAGMA wal_autocheckpoint=8192";

void keep_log_on_close(sqlite::Connection& connection) {
  if (connection.is_open()) sqlite3_db_config(connection.raw(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

}  // namespace

StoreConnection::StoreConnection(HistoryStore* store, std::unique_lock<std::mutex> write_lock,
                                 sqlite::Connection* connection)
    : store_(store), write_lock_(std::move(write_lock)), connection_(connection) {}

StoreConnection::StoreConnection(HistoryStore* store, std::unique_ptr<sqlite::Connection> reader)
    : store_(store), reader_(std::move(reader)), connection_(reader_.get()) {}

StoreConnection::StoreConnection(StoreConnection&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      write_lock_(std::move(other.write_lock_)),
      reader_(std::move(other.reader_)),
      connection_(std::exchange(other.connection_, nullptr)),
      error_(std::move(other.error_)),
      error_kind_(other.error_kind_) {}

StoreConnection::~StoreConnection() {
  if (reader_ && store_ != nullptr) store_->give_back(std::move(reader_));
}

Result<std::shared_ptr<HistoryStore>> HistoryStore::open(const fs::path& file) {
  auto writer = open_brain_connection(file);
  if (!writer.ok()) return Err(writer);
  sqlite::Connection connection = std::move(writer).value();
  if (auto bounded = bound_page_cache(connection); !bounded.ok()) return Err(bounded);
  if (auto spaced = connection.exec(kCheckpointPages); !spaced.ok()) return Err(spaced);
  return std::shared_ptr<HistoryStore>(new HistoryStore(file, std::move(connection)));
}

HistoryStore::HistoryStore(fs::path file, sqlite::Connection writer)
    : file_(std::move(file)), writer_(std::move(writer)) {}

HistoryStore::~HistoryStore() { close(); }

std::string HistoryStore::closed_error() const { return "history store closed: " + file_.string(); }

StoreConnection HistoryStore::writer() {
  std::unique_lock<std::mutex> lock(write_mutex_);
  if (closed()) return StoreConnection(Err(closed_error()));
  return StoreConnection(this, std::move(lock), &writer_);
}

StoreConnection HistoryStore::reader() {
  {
    std::lock_guard<std::mutex> lock(readers_mutex_);
    if (closed_) return StoreConnection(Err(closed_error()));
    ++lent_readers_;
    if (!idle_readers_.empty()) {
      auto idle = std::move(idle_readers_.back());
      idle_readers_.pop_back();
      return StoreConnection(this, std::move(idle));
    }
  }
  // The file exists and is in WAL already: the write connection made it so.
  sqlite::OpenOptions options;
  options.create = false;
  options.wal = false;
  options.busy_timeout_ms = kHistoryBusyTimeoutMs;
  auto opened = sqlite::Connection::open(file_, options);
  if (!opened.ok()) {
    give_back(nullptr);
    return StoreConnection(Err(opened));
  }
  auto reader = std::make_unique<sqlite::Connection>(std::move(opened).value());
  if (auto bounded = bound_page_cache(*reader); !bounded.ok()) {
    reader.reset();
    give_back(nullptr);
    return StoreConnection(Err(bounded));
  }
  return StoreConnection(this, std::move(reader));
}

void HistoryStore::give_back(std::unique_ptr<sqlite::Connection> reader) {
  std::unique_lock<std::mutex> lock(readers_mutex_);
  if (reader && !closed_) {
    idle_readers_.push_back(std::move(reader));
  } else if (reader) {
    // Closed before the count drops, so that close() returns with no connection left on the file.
    lock.unlock();
    reader.reset();
    lock.lock();
  }
  --lent_readers_;
  lock.unlock();
  readers_back_.notify_all();
}

void HistoryStore::close(bool keep_log) {
  std::lock_guard<std::mutex> write_lock(write_mutex_);
  std::vector<std::unique_ptr<sqlite::Connection>> idle;
  {
    std::unique_lock<std::mutex> lock(readers_mutex_);
    closed_ = true;
    readers_back_.wait(lock, [&] { return lent_readers_ == 0; });
    idle = std::move(idle_readers_);
    idle_readers_.clear();
  }
  if (keep_log) {
    for (auto& reader : idle) keep_log_on_close(*reader);
    keep_log_on_close(writer_);
  }
  idle.clear();
  writer_.close();
}

bool HistoryStore::closed() const {
  std::lock_guard<std::mutex> lock(readers_mutex_);
  return closed_;
}

bool HistoryStore::mark_queued_send_taken(std::string_view key) {
  std::lock_guard<std::mutex> lock(taken_mutex_);
  return taken_queued_sends_.emplace(key).second;
}

void HistoryStore::release_queued_send(std::string_view key) {
  std::lock_guard<std::mutex> lock(taken_mutex_);
  if (auto found = taken_queued_sends_.find(key); found != taken_queued_sends_.end()) taken_queued_sends_.erase(found);
}

bool HistoryStore::is_queued_send_taken(std::string_view key) const {
  std::lock_guard<std::mutex> lock(taken_mutex_);
  return taken_queued_sends_.contains(key);
}

}  // namespace quorvex::brain
