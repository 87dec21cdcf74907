#pragma once
// Connections to workspace index stores kept open between lookups.
//
// Opening a store costs more than most lookups on it (SQLite reads the schema again and the connection's
// settings are applied on every open), and a turn looks the index up several times. The shelf keeps one
// idle connection for each of the last few stores it lent one for and lends it again while the file at the
// store's path is still the one it was opened on (same device and inode): a store removed or made again is
// opened anew. A kept connection holds no transaction between loans, so every lookup reads the store as it
// stands, whichever connection wrote it last. The connections keep the store's log files (a connection
// closed after its store was replaced touches nothing of the new one by name).
//
// One borrower at a time per kept connection: a lookup that finds it lent out opens one of its own, which
// takes the shelf's place on return when the place is free. Safe to use from several threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::workspace {

class IndexConnectionShelf {
 public:
  // Connections to this many stores at a time; the one lent longest ago gives way.
  static constexpr std::size_t kMaxStores = 4;

  // Which file a connection was opened on.
  struct FileIdentity {
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  // A lent connection, handed back to the shelf when the lease ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    sqlite::Connection& operator*() { return *connection_; }
    sqlite::Connection* operator->() { return &*connection_; }

   private:
    friend class IndexConnectionShelf;
    Lease(IndexConnectionShelf* shelf, std::string store, FileIdentity identity, sqlite::Connection connection)
        : shelf_(shelf), store_(std::move(store)), identity_(identity), connection_(std::move(connection)) {}

    IndexConnectionShelf* shelf_;
    std::string store_;
    FileIdentity identity_;
    std::optional<sqlite::Connection> connection_;
  };

  IndexConnectionShelf() = default;
  IndexConnectionShelf(const IndexConnectionShelf&) = delete;
  IndexConnectionShelf& operator=(const IndexConnectionShelf&) = delete;

  // A connection to the existing store file (WAL, its log files kept, no lock of its own around each
  // call): the kept one while it is idle and still on the file at that path, else a new one. Fails as
  // opening the store fails.
  Result<Lease> lend(const std::filesystem::path& store_file);

  // How many connections the shelf holds idle now.
  std::size_t kept_count();

 private:
  struct Kept {
    std::string store;
    FileIdentity identity;
    sqlite::Connection connection;
  };

  void take_back(std::string store, FileIdentity identity, sqlite::Connection connection);

  std::mutex mutex_;
  std::vector<Kept> kept_;  // the latest last
};

}  // namespace quorvex::workspace
