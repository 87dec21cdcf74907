#include "platform/inotify_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "support/os_error.h"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;

// What every watch listens for. Access and open/close-without-write events are not asked for.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR | IN_EXCL_UNLINK;

bool is_real_folder(const fs::path& path, unsigned char type) {
  if (type == DT_DIR) return true;
  if (type != DT_UNKNOWN) return false;
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

InotifyTree::InotifyTree(int inotify_fd, fs::path root, const std::atomic<bool>* stop)
    : fd_(inotify_fd), root_(std::move(root)), stop_(stop) {}

InotifyTree::~InotifyTree() {
  if (fd_ >= 0) ::close(fd_);
}

Status InotifyTree::watch_tree(const Emit& emit) {
  // The root may itself be a link to a folder: it is the folder the caller chose.
  const int wd = ::inotify_add_watch(fd_, root_.c_str(), kWatchMask);
  if (wd < 0) {
    const int error = errno;
    const std::string reason =
        error == ENOSPC ? std::string("no more folders can be watched") : os_err(error).message;
    return Err("cannot watch " + root_.string() + ": " + reason);
  }
  root_wd_ = wd;
  watches_.set(wd, root_);
  watch_folder_tree(root_, false, emit);
  return {};
}

void InotifyTree::handle_records(const std::vector<InotifyRecord>& records, const Emit& emit) {
  // Repeated modifies are merged only within one read: a later read may follow a later write.
  last_modified_.reset();
  for (const InotifyRecord& record : records) {
    if (stopping()) break;
    handle(record, emit);
  }
  last_modified_.reset();
}

void InotifyTree::flush_pending_move(const Emit& emit) {
  if (!pending_move_) return;
  PendingMove move = std::move(*pending_move_);
  pending_move_.reset();
  if (move.is_folder) forget_folder_tree(move.path, true);
  send(emit, FsEventKind::kRemove, {std::move(move.path)});
}

void InotifyTree::handle(const InotifyRecord& record, const Emit& emit) {
  if (record.mask & IN_Q_OVERFLOW) {
    flush_pending_move(emit);
    send(emit, FsEventKind::kRescan, {root_});
    resync_after_overflow(emit);
    return;
  }

  if (pending_move_) {
    const fs::path* target = watches_.find(record.wd);
    if ((record.mask & IN_MOVED_TO) && record.cookie == pending_move_->cookie && target != nullptr &&
        !record.name.empty()) {
      PendingMove move = std::move(*pending_move_);
      pending_move_.reset();
      fs::path to = *target / record.name;
      if (move.is_folder) move_folder_tree(move.path, to);
      send(emit, FsEventKind::kRename, {std::move(move.path), std::move(to)});
      return;
    }
    flush_pending_move(emit);
  }

  const fs::path* found = watches_.find(record.wd);
  if (found == nullptr) return;  // a watch already forgotten
  const fs::path folder = *found;

  if (record.mask & IN_IGNORED) {
    if (record.wd == root_wd_) {
      lose_root(emit);
    } else {
      watches_.erase(record.wd);
    }
    return;
  }
  if (record.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
    // A folder below the root is reported by its parent's record; the root has no parent here.
    if (record.wd == root_wd_) lose_root(emit);
    return;
  }
  if (record.name.empty()) return;  // the folder's own metadata: its parent's watch reports it

  fs::path path = folder / record.name;
  const bool is_folder = (record.mask & IN_ISDIR) != 0;
  if (record.mask & (IN_CREATE | IN_MOVED_TO)) {
    send(emit, FsEventKind::kCreate, {path});
    if (is_folder) watch_folder_tree(path, true, emit);
  } else if (record.mask & IN_MOVED_FROM) {
    pending_move_ = PendingMove{record.cookie, std::move(path), is_folder};
  } else if (record.mask & IN_DELETE) {
    if (is_folder) forget_folder_tree(path, true);
    send(emit, FsEventKind::kRemove, {std::move(path)});
  } else if (record.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
    if (last_modified_ && *last_modified_ == path) return;
    send(emit, FsEventKind::kModify, {std::move(path)});
  }
}

void InotifyTree::send(const Emit& emit, FsEventKind kind, std::vector<fs::path> paths) {
  if (kind == FsEventKind::kModify) {
    last_modified_ = paths.front();
  } else {
    last_modified_.reset();
  }
  emit(FsEvent{kind, std::move(paths)});
}

void InotifyTree::watch_folder_tree(const fs::path& folder, bool report_entries, const Emit& emit,
                                    std::unordered_set<int>* seen) {
  std::vector<fs::path> folders{folder};
  while (!folders.empty() && !stopping()) {
    const fs::path current = std::move(folders.back());
    folders.pop_back();
    // The watch comes first, so an entry made while the folder is read is reported by the watch.
    const int wd = add_watch(current, emit);
    if (wd < 0) continue;
    if (seen != nullptr) seen->insert(wd);
    const bool is_root = current == root_;
    const int dir_fd =
        ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (is_root ? 0 : O_NOFOLLOW));
    if (dir_fd < 0) continue;
    DIR* dir = ::fdopendir(dir_fd);
    if (dir == nullptr) {
      ::close(dir_fd);
      continue;
    }
    std::vector<fs::path> below;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      fs::path child = current / entry->d_name;
      if (report_entries) send(emit, FsEventKind::kCreate, {child});
      if (is_real_folder(child, entry->d_type)) below.push_back(std::move(child));
    }
    ::closedir(dir);
    // Depth first, in the order read.
    std::move(below.rbegin(), below.rend(), std::back_inserter(folders));
  }
}

int InotifyTree::add_watch(const fs::path& folder, const Emit& emit) {
  const bool is_root = folder == root_;
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), kWatchMask | (is_root ? 0 : IN_DONT_FOLLOW));
  if (wd >= 0) {
    watches_.set(wd, folder);
    if (is_root) root_wd_ = wd;
    out_of_watches_ = false;
    return wd;
  }
  // Gone again, replaced by a file or a link, or unreadable: nothing to watch there.
  if (errno == ENOSPC && !out_of_watches_) {
    out_of_watches_ = true;
    send(emit, FsEventKind::kRescan, {root_});
  }
  return -1;
}

void InotifyTree::forget_folder_tree(const fs::path& folder, bool remove) {
  for (const int wd : watches_.below(folder)) {
    if (remove) ::inotify_rm_watch(fd_, wd);
    watches_.erase(wd);
  }
}

void InotifyTree::move_folder_tree(const fs::path& from, const fs::path& to) { watches_.move(from, to); }

void InotifyTree::resync_after_overflow(const Emit& emit) {
  if (root_gone_) return;
  // Folders made, moved or removed while records were lost: watch what is there now and drop
  // the watches of folders that are no longer reached from the root.
  std::unordered_set<int> seen;
  watch_folder_tree(root_, false, emit, &seen);
  if (stopping()) return;
  if (seen.count(root_wd_) == 0) {
    lose_root(emit);
    return;
  }
  for (const int wd : watches_.all()) {
    if (seen.count(wd) == 0) {
      ::inotify_rm_watch(fd_, wd);
      watches_.erase(wd);
    }
  }
}

void InotifyTree::lose_root(const Emit& emit) {
  if (root_gone_) return;
  root_gone_ = true;
  flush_pending_move(emit);
  for (const int wd : watches_.all()) ::inotify_rm_watch(fd_, wd);
  watches_.clear();
  send(emit, FsEventKind::kRemove, {root_});
}

}  // namespace quorvex::platform
