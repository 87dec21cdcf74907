#include "platform/tree_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "platform/inotify_records.h"
#include "platform/inotify_tree.h"
#include "support/diag.h"
#include "support/os_error.h"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;

// How long a move out of a folder waits for its arrival record before it counts as a move out of
// the tree. The kernel queues both records in one rename, so the second is normally there already.
constexpr int kMovePairWaitMs = 50;

// One read takes this many bytes of records at most.
constexpr std::size_t kReadBufferBytes = 64 * 1024;

}  // namespace

Result<std::unique_ptr<TreeWatcher>> TreeWatcher::start(const fs::path& root, Sink sink, ErrorSink on_error) {
  std::error_code error;
  fs::path folder = root.is_absolute() ? root : fs::absolute(root, error);
  if (error) return Err("cannot watch " + root.string() + ": " + error.message());
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // "a/b/" -> "a/b"
  if (!fs::is_directory(folder, error)) {
    return Err("cannot watch " + folder.string() + ": " + (error ? error.message() : "not a folder"));
  }

  std::unique_ptr<TreeWatcher> watcher(new TreeWatcher(std::move(sink), std::move(on_error)));
  const int inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) return Err("cannot watch " + folder.string() + ": " + os_err(errno).message);
  watcher->tree_ = std::make_unique<InotifyTree>(inotify_fd, folder, &watcher->stopping_);
  watcher->wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (watcher->wake_fd_ < 0) return Err("cannot watch " + folder.string() + ": " + os_err(errno).message);

  std::vector<FsEvent> first;
  Status watched = watcher->tree_->watch_tree([&first](FsEvent event) { first.push_back(std::move(event)); });
  if (!watched) return Err(watched);

  try {
    watcher->thread_ = std::thread(&TreeWatcher::run, watcher.get(), std::move(first));
  } catch (const std::system_error& failure) {
    return Err("cannot watch " + folder.string() + ": " + failure.what());
  }
  return watcher;
}

TreeWatcher::TreeWatcher(Sink sink, ErrorSink on_error) : sink_(std::move(sink)), on_error_(std::move(on_error)) {}

TreeWatcher::~TreeWatcher() {
  stopping_.store(true);
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // An eventfd write fails only when its counter is full, and then the thread is awake already.
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
  // tree_ closes the inotify descriptor, which ends every watch.
}

const fs::path& TreeWatcher::root() const { return tree_->root(); }

void TreeWatcher::run(std::vector<FsEvent> first) {
  for (FsEvent& event : first) deliver(std::move(event));
  const InotifyTree::Emit emit = [this](FsEvent event) { deliver(std::move(event)); };
  alignas(inotify_event) char buffer[kReadBufferBytes];

  while (!stopping_.load()) {
    pollfd waits[2] = {{wake_fd_, POLLIN, 0}, {tree_->fd(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, tree_->has_pending_move() ? kMovePairWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      report("poll failed: " + os_err(errno).message);
      return;
    }
    if (stopping_.load() || waits[0].revents != 0) return;
    if (ready == 0) {
      tree_->flush_pending_move(emit);
      continue;
    }
    if ((waits[1].revents & POLLIN) == 0) {
      report("the inotify descriptor failed");
      return;
    }
    const ssize_t size = ::read(tree_->fd(), buffer, sizeof buffer);
    if (size < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      report("read failed: " + os_err(errno).message);
      return;
    }
    tree_->handle_records(split_inotify_records(buffer, static_cast<std::size_t>(size)), emit);
  }
}

void TreeWatcher::report(const std::string& error) {
  if (!on_error_) {
    diag::line(diag::kDesktop, "tree watcher: " + error);
    return;
  }
  try {
    on_error_(error);
  } catch (...) {
    diag::line(diag::kDesktop, "tree watcher: " + error);
  }
}

void TreeWatcher::deliver(FsEvent event) {
  if (stopping_.load(std::memory_order_relaxed)) return;
  try {
    sink_(std::move(event));
  } catch (const std::exception& failure) {
    report(std::string("the change handler failed: ") + failure.what());
  } catch (...) {
    report("the change handler failed");
  }
}

}  // namespace quorvex::platform
