#pragma once
// One inotify instance watching every folder of a tree, and the translation of its records into
// the tree's change events. It does no waiting of its own: the tree watcher reads the descriptor
// and hands the records in (src/platform/tree_watcher.h).
//
// Translation:
//   IN_CREATE                          create (a new folder is watched, then scanned: every entry
//                                      already in it is reported as a create, folders first)
//   IN_DELETE                          remove (a removed folder's watches are forgotten)
//   IN_MODIFY, IN_CLOSE_WRITE, IN_ATTRIB  modify; repeats for one path within one read are reported once
//   IN_MOVED_FROM + IN_MOVED_TO        rename {old, new} when the cookies match (a folder keeps its
//                                      watches, now under the new path)
//   IN_MOVED_FROM alone                remove: the path left the tree (its folders are unwatched)
//   IN_MOVED_TO alone                  create: the path came in from outside (as IN_CREATE)
//   IN_Q_OVERFLOW                      rescan of the root; the watches are then brought in line
//                                      with the folders on disk
//   no watch left (ENOSPC)             rescan of the root, once until a watch can be added again
//   the root removed or moved away     remove of the root; nothing is watched any more
// Symbolic links are never followed: a link to a folder is an entry like a file.
//
// An IN_MOVED_FROM is held until the next record (or flush_pending()), since its IN_MOVED_TO may
// come in the next read. A folder scanned after its watch was added can also report a file that
// its own create record then reports again; a handler takes a second create of a path as a repeat.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/inotify_records.h"
#include "platform/inotify_watch_table.h"
#include "support/fs_event.h"
#include "support/result.h"

namespace quorvex::platform {

class InotifyTree {
 public:
  using Emit = std::function<void(FsEvent)>;

  // Takes `inotify_fd` (closed by the destructor, which ends every watch). `stop`, when given, cuts
  // a long folder walk short once it is set.
  InotifyTree(int inotify_fd, std::filesystem::path root, const std::atomic<bool>* stop = nullptr);
  ~InotifyTree();
  InotifyTree(const InotifyTree&) = delete;
  InotifyTree& operator=(const InotifyTree&) = delete;

  // Watches the root and every folder below it. Fails only when the root itself cannot be watched;
  // folders below that cannot be watched are left out (a rescan is emitted when watches ran out).
  Status watch_tree(const Emit& emit);

  // Handles the records of one read, in order.
  void handle_records(const std::vector<InotifyRecord>& records, const Emit& emit);

  // Whether an IN_MOVED_FROM waits for its IN_MOVED_TO.
  bool has_pending_move() const { return pending_move_.has_value(); }
  // Reports a waiting IN_MOVED_FROM as a remove: its path left the tree.
  void flush_pending_move(const Emit& emit);

  int fd() const { return fd_; }
  const std::filesystem::path& root() const { return root_; }
  std::size_t watch_count() const { return watches_.size(); }

 private:
  struct PendingMove {
    std::uint32_t cookie = 0;
    std::filesystem::path path;
    bool is_folder = false;
  };

  void handle(const InotifyRecord& record, const Emit& emit);
  // Emits one event; remembers a modify so that its repeats in the same read are dropped.
  void send(const Emit& emit, FsEventKind kind, std::vector<std::filesystem::path> paths);
  // Watches `folder` and the folders below it; with `report_entries`, emits a create for every
  // entry found below it. `seen`, when given, collects the watch of every folder reached.
  void watch_folder_tree(const std::filesystem::path& folder, bool report_entries, const Emit& emit,
                         std::unordered_set<int>* seen = nullptr);
  // The watch descriptor, or -1 (after emitting the rescan when watches ran out).
  int add_watch(const std::filesystem::path& folder, const Emit& emit);
  // Forgets the watches of `folder` and everything below it; with `remove`, ends them in the kernel.
  void forget_folder_tree(const std::filesystem::path& folder, bool remove);
  void move_folder_tree(const std::filesystem::path& from, const std::filesystem::path& to);
  void resync_after_overflow(const Emit& emit);
  // The root was removed or moved away: reports it and ends every watch.
  void lose_root(const Emit& emit);
  bool stopping() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  int fd_;
  std::filesystem::path root_;
  const std::atomic<bool>* stop_;
  int root_wd_ = -1;
  bool root_gone_ = false;
  bool out_of_watches_ = false;
  WatchTable watches_;
  std::optional<PendingMove> pending_move_;
  std::optional<std::filesystem::path> last_modified_;  // within the read in hand
};

}  // namespace quorvex::platform
