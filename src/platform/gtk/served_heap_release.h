#pragma once
// Handing the heap's free pages back once the bodies the app's schemes served have been let go.
//
// Each file served under the app's schemes is unpacked (or read) into a block of the GTK thread's
// heap, which WebKit frees once it has read the body. A start, a reload or a room opened for the first
// time serves tens of them at once; freed, their pages stay resident in the heap, under the arena's
// trim threshold (support/heap.h), until the next burst reuses them. Once the bodies have stopped
// being dropped for a quiet spell, the heap's free pages are given back once (release_free_heap), on
// a thread of GLib's pool: the trim takes each arena's lock, which the GTK thread must not wait for.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <gio/gio.h>

namespace quorvex::platform::gtk {

// A body this large leaves at least one whole page free when it is dropped; smaller ones (an empty
// answer to the page's calls, a short error text) are not counted.
inline constexpr std::size_t kServedBodyCountedBytes = 4096;

// Counts dropped bodies and runs `give_back` once on a pool thread after `quiet_ms` without a drop.
// A drop while the give-back runs arms the next one. The default main context (the GTK thread's)
// runs the quiet timer. An object must outlive its armed timer and its running give-back.
class QuietHeapRelease {
 public:
  QuietHeapRelease(guint quiet_ms, std::function<void()> give_back);
  QuietHeapRelease(const QuietHeapRelease&) = delete;
  QuietHeapRelease& operator=(const QuietHeapRelease&) = delete;

  // One body let go; any thread.
  void note_dropped();

 private:
  static gboolean on_quiet_check(gpointer data);
  static void run_give_back(GTask* task, gpointer source, gpointer data, GCancellable* cancellable);

  const guint quiet_ms_;
  const std::function<void()> give_back_;
  std::atomic<std::uint64_t> drops_{0};
  std::atomic<std::uint64_t> drops_at_check_{0};
  std::atomic<bool> armed_{false};
};

// Notes that a served body of `bytes` was let go (any thread); the process's one give-back, with the
// heap's own release_free_heap, after a second without another.
void note_served_body_dropped(std::size_t bytes);

}  // namespace quorvex::platform::gtk
