#include "workspace/concern_snapshot_cache.h"

#include <sqlite3.h>

#include <utility>

#include "workspace/concern_index.h"

namespace quorvex::workspace {
namespace {

// The store's file name, empty for a store in memory or a temporary one.
std::string store_file_name(sqlite::Connection& db) {
  const char* name = sqlite3_db_filename(db.raw(), "main");
  return name == nullptr ? std::string() : std::string(name);
}

}  // namespace

Result<std::shared_ptr<const ConcernFileRows>> ConcernSnapshotCache::read(sqlite::Connection& db) {
  auto stamp = read_concern_stamp(db);
  if (!stamp.ok()) return Err(stamp.error());
  const std::string store = store_file_name(db);
  const bool keepable = *stamp && !store.empty();
  if (keepable) {
    if (auto kept = find(store, **stamp)) return kept;
  }
  auto read = ConcernFileRows::read(db);
  if (!read.ok()) return Err(read.error());
  if (keepable) keep(store, **stamp, *read);
  return read;
}

std::shared_ptr<const ConcernFileRows> ConcernSnapshotCache::find(const std::string& store, std::int64_t stamp) {
  std::lock_guard lock(mutex_);
  for (const Kept& kept : kept_) {
    if (kept.store == store && kept.stamp == stamp) return kept.rows;
  }
  return nullptr;
}

void ConcernSnapshotCache::keep(const std::string& store, std::int64_t stamp,
                                std::shared_ptr<const ConcernFileRows> rows) {
  std::lock_guard lock(mutex_);
  std::erase_if(kept_, [&](const Kept& kept) { return kept.store == store; });
  if (kept_.size() >= kMaxStores) kept_.erase(kept_.begin());
  kept_.push_back({store, stamp, std::move(rows)});
}

}  // namespace quorvex::workspace
