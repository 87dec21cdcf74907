#include "workspace/index_connection_shelf.h"

#include <sys/stat.h>

#include <utility>

namespace quorvex::workspace {
namespace {

std::optional<IndexConnectionShelf::FileIdentity> file_identity(const std::string& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return IndexConnectionShelf::FileIdentity{static_cast<std::uintmax_t>(status.st_dev),
                                            static_cast<std::uintmax_t>(status.st_ino)};
}


}  // namespace

IndexConnectionShelf::Lease::Lease(Lease&& other) noexcept
    : shelf_(std::exchange(other.shelf_, nullptr)),
      store_(std::move(other.store_)),
      identity_(other.identity_),
      connection_(std::move(other.connection_)) {
  other.connection_.reset();
}

IndexConnectionShelf::Lease::~Lease() {
  if (shelf_ != nullptr && connection_) shelf_->take_back(std::move(store_), identity_, std::move(*connection_));
}

Result<IndexConnectionShelf::Lease> IndexConnectionShelf::lend(const std::filesystem::path& store_file) {
  const std::string store = store_file.string();
  const std::optional<FileIdentity> before = file_identity(store);
  if (before) {
    std::optional<sqlite::Connection> stale;  // closed outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->store != store) continue;
      if (it->identity == *before) {
        Lease lease(this, store, it->identity, std::move(it->connection));
        kept_.erase(it);
        return lease;
      }
      stale.emplace(std::move(it->connection));
      kept_.erase(it);
      break;
    }
  }
  auto opened = sqlite::Connection::open(store_file, {.serialized = false, .keep_log_files = true});
  if (!opened.ok()) return Err(opened);
  const std::optional<FileIdentity> after = file_identity(store);
  // A file replaced while it was being opened: lent once, never kept.
  IndexConnectionShelf* shelf = before && after && *before == *after ? this : nullptr;
  return Lease(shelf, store, after.value_or(FileIdentity{}), std::move(opened).value());
}

std::size_t IndexConnectionShelf::kept_count() {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

void IndexConnectionShelf::take_back(std::string store, FileIdentity identity, sqlite::Connection connection) {
  // Back on the shelf only with no transaction left open and no statement out.
  if (!connection.idle()) return;
  std::optional<sqlite::Connection> dropped;  // closed outside the lock
  std::lock_guard lock(mutex_);
  for (const Kept& kept : kept_) {
    if (kept.store == store) return;  // another loan's connection holds the place: this one closes
  }
  if (kept_.size() >= kMaxStores) {
    dropped.emplace(std::move(kept_.front().connection));
    kept_.erase(kept_.begin());
  }
  kept_.push_back(Kept{std::move(store), identity, std::move(connection)});
}

}  // namespace quorvex::workspace
