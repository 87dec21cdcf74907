#pragma once
// A recursive watcher of one folder tree (inotify). Every folder of the tree is watched when start()
// returns; folders made later are watched as they appear, and the entries a new folder already
// holds are reported as creates. What each kernel record becomes is described in
// src/platform/inotify_tree.h: create, remove, modify, rename {old, new}, and a rescan of the root
// when records were lost (queue overflow) or no more folders could be watched.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fs_event.h"
#include "support/result.h"

namespace quorvex::platform {

class InotifyTree;

// Watches a folder and everything below it; calls `sink` from the watcher's own thread for every
// change, in the order the kernel reported them. A failure of the watcher itself (its kernel
// descriptor failed, the sink threw) goes to `on_error` from the same thread, or without one to a
// diagnostic line; after a failed descriptor nothing more is reported. Stopping (destructor) wakes
// the thread, joins it and closes every watch; neither callback is called after the destructor
// returns. The callbacks must not destroy their own watcher.
class TreeWatcher {
 public:
  using Sink = std::function<void(FsEvent)>;
  using ErrorSink = std::function<void(const std::string& error)>;

  // Fails when the root is not a folder or cannot be watched, or the watcher's descriptors or
  // thread cannot be made. A relative root is taken from the current folder.
  static Result<std::unique_ptr<TreeWatcher>> start(const std::filesystem::path& root, Sink sink,
                                                    ErrorSink on_error = {});
  ~TreeWatcher();
  TreeWatcher(const TreeWatcher&) = delete;
  TreeWatcher& operator=(const TreeWatcher&) = delete;

  const std::filesystem::path& root() const;

 private:
  TreeWatcher(Sink sink, ErrorSink on_error);
  // The thread: delivers `first` (found while the tree was first watched), then the kernel's records.
  void run(std::vector<FsEvent> first);
  void deliver(FsEvent event);
  void report(const std::string& error);

  Sink sink_;
  ErrorSink on_error_;
  std::atomic<bool> stopping_{false};
  int wake_fd_ = -1;  // eventfd: written once to stop the thread
  std::unique_ptr<InotifyTree> tree_;
  std::thread thread_;
};

}  // namespace quorvex::platform
