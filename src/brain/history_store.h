#pragma once
// One open workspace brain store file. Opening it makes its folder, opens the one connection that
// writes (WAL journal, busy time-out) and brings the schema up to date once (brain_open.h); after
// that every operation borrows a connection from the object instead of opening the file again.
// Writes go one at a time through the write connection; reads that need no write lock borrow a
// read connection of their own, so that in WAL they read beside a write in progress. Closing waits
// for every borrowed connection to come back and closes them all; a borrow after that fails.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::brain {

class HistoryStore;

// A connection borrowed from a store for one operation, or the error why none could be had. The
// write connection stays locked to its borrower and a read connection goes back to the store's
// idle ones when the borrow ends. Reads like a Result: check ok(), then `*borrowed` and
// `borrowed->` reach the connection.
class StoreConnection {
 public:
  StoreConnection(StoreConnection&& other) noexcept;
  StoreConnection& operator=(StoreConnection&&) = delete;
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;
  ~StoreConnection();

  bool ok() const { return connection_ != nullptr; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }
  ErrorKind error_kind() const { return error_kind_; }
  sqlite::Connection& operator*() const { return *connection_; }
  sqlite::Connection* operator->() const { return connection_; }

 private:
  friend class HistoryStore;
  explicit StoreConnection(Err error) : error_(std::move(error.message)), error_kind_(error.kind) {}
  StoreConnection(HistoryStore* store, std::unique_lock<std::mutex> write_lock, sqlite::Connection* connection);
  StoreConnection(HistoryStore* store, std::unique_ptr<sqlite::Connection> reader);

  HistoryStore* store_ = nullptr;
  std::unique_lock<std::mutex> write_lock_;       // held for the write connection
  std::unique_ptr<sqlite::Connection> reader_;    // a read connection, given back at the end
  sqlite::Connection* connection_ = nullptr;
  std::string error_;
  ErrorKind error_kind_ = ErrorKind::kOther;
};

class HistoryStore {
 public:
  // Opens the store at `file`, its folder made; the errors are those of the open and the schema
  // upkeep. The file is not vetted here: HistoryStores vets a file before it first opens it.
  static Result<std::shared_ptr<HistoryStore>> open(const std::filesystem::path& file);

  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;
  ~HistoryStore();

  const std::filesystem::path& file() const { return file_; }

  // The write connection, for this borrower alone until the borrow ends. Every operation that
  // writes, or reads what it then writes, borrows this one.
  StoreConnection writer();
  // A read connection (an idle one, or a new one opened on the file). It never writes.
  StoreConnection reader();

  // Waits for the borrowed connections and closes every connection; later borrows fail with
  // "history store closed: <file>". A second call does nothing. `keep_log`: the last connection
  // leaves the write-ahead log as it is instead of folding it into the file, for a file about to
  // be set aside with its log, every byte kept.
  void close(bool keep_log = false);
  bool closed() const;

  // The queued messages (by their keys) that a turn has taken off this store's kept queues since it
  // opened: a write of a chat's queue speaks for none of them (one still kept stays until its turn
  // saves it, one saved never comes back), the listing shows none, and no second start sends one.
  // `mark` answers false when the key was taken already. `release` forgets a key whose start was refused
  // before its turn took the message: the message is then waiting again, listed and sendable.
  bool mark_queued_send_taken(std::string_view key);
  void release_queued_send(std::string_view key);
  bool is_queued_send_taken(std::string_view key) const;

 private:
  friend class StoreConnection;
  HistoryStore(std::filesystem::path file, sqlite::Connection writer);
  void give_back(std::unique_ptr<sqlite::Connection> reader);
  std::string closed_error() const;

  const std::filesystem::path file_;
  std::mutex write_mutex_;
  sqlite::Connection writer_;

  mutable std::mutex readers_mutex_;
  std::condition_variable readers_back_;
  std::vector<std::unique_ptr<sqlite::Connection>> idle_readers_;
  std::size_t lent_readers_ = 0;
  bool closed_ = false;

  mutable std::mutex taken_mutex_;
  std::set<std::string, std::less<>> taken_queued_sends_;
};

}  // namespace quorvex::brain
