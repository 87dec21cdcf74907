#pragma once
// Work handed to the GTK main thread from any thread, run in order from an
// idle source of the default GLib main context. One source is pending at a
// time however many items wait, so a burst of posts costs one wake-up.

#include <deque>
#include <functional>
#include <mutex>

namespace quorvex::platform::gtk {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Queues work; false when the queue is closed (the work is dropped unrun).
  bool post(std::function<void()> work);

  // Closes the queue, then runs what was left on the calling (main) thread.
  void close_and_run_rest();
  // Closes the queue and drops what was left without running it.
  void close_and_discard();

  bool closed() const;

 private:
  static int on_idle(void* self);
  void run_batch();

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> items_;
  unsigned source_ = 0;  // the pending idle source, 0 when none
  bool closed_ = false;
};

}  // namespace quorvex::platform::gtk
