#pragma once
// The concern snapshots kept between ranked lookups: for each of the last few
// stores looked up, the snapshot of its files' rows (with the token rows decoded
// under it, concern_file_rows.h) and the concern stamp it was read under. The
// application owns one and hands it to whoever ranks files; a snapshot is used
// again only while its store's stamp stays the same. The lookups also borrow the
// connections they read a store on from it (`connections()`, index_connection_shelf.h),
// so a turn's lookups open each store once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"
#include "workspace/concern_file_rows.h"
#include "workspace/index_connection_shelf.h"

namespace quorvex::workspace {

class ConcernSnapshotCache {
 public:
  // Snapshots of this many stores at a time; the one read longest ago gives way.
  static constexpr std::size_t kMaxStores = 4;

  ConcernSnapshotCache() = default;
  ConcernSnapshotCache(const ConcernSnapshotCache&) = delete;
  ConcernSnapshotCache& operator=(const ConcernSnapshotCache&) = delete;

  // The snapshot of the connection's store: the kept one when the store's concern stamp is still
  // the one it was read under, else read anew and kept. Run it inside a read transaction with the
  // reads that the rows must agree with. A store without a stamp, in memory or temporary, is read
  // every time. Safe to call from several threads.
  Result<std::shared_ptr<const ConcernFileRows>> read(sqlite::Connection& db);

  // The index connections kept between the lookups that rank with this cache.
  IndexConnectionShelf& connections() { return connections_; }

 private:
  struct Kept {
    std::string store;
    std::int64_t stamp = 0;
    std::shared_ptr<const ConcernFileRows> rows;
  };
  std::shared_ptr<const ConcernFileRows> find(const std::string& store, std::int64_t stamp);
  void keep(const std::string& store, std::int64_t stamp, std::shared_ptr<const ConcernFileRows> rows);

  std::mutex mutex_;
  std::vector<Kept> kept_;  // the latest last
  IndexConnectionShelf connections_;
};

}  // namespace quorvex::workspace
