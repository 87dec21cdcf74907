#include "platform/gtk/served_heap_release.h"

#include <utility>

#include "support/heap.h"

namespace quorvex::platform::gtk {
namespace {

// The files of one start, reload or room come within a few hundred milliseconds of each other.
constexpr guint kServedQuietMs = 1000;

}  // namespace

QuietHeapRelease::QuietHeapRelease(guint quiet_ms, std::function<void()> give_back)
    : quiet_ms_(quiet_ms), give_back_(std::move(give_back)) {}

void QuietHeapRelease::note_dropped() {
  const std::uint64_t drops = drops_.fetch_add(1) + 1;
  if (armed_.exchange(true)) return;
  drops_at_check_.store(drops);
  g_timeout_add(quiet_ms_, on_quiet_check, this);
}

gboolean QuietHeapRelease::on_quiet_check(gpointer data) {
  auto& self = *static_cast<QuietHeapRelease*>(data);
  const std::uint64_t drops = self.drops_.load();
  if (drops != self.drops_at_check_.exchange(drops)) return G_SOURCE_CONTINUE;
  self.armed_.store(false);
  // A drop between the read and the disarm saw the timer armed and left it to this check.
  if (self.drops_.load() != drops) {
    if (self.armed_.exchange(true)) return G_SOURCE_REMOVE;  // a later drop armed a timer of its own
    return G_SOURCE_CONTINUE;
  }
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, &self, nullptr);
  g_task_run_in_thread(task, run_give_back);
  g_object_unref(task);
  return G_SOURCE_REMOVE;
}

void QuietHeapRelease::run_give_back(GTask* task, gpointer, gpointer data, GCancellable*) {
  static_cast<QuietHeapRelease*>(data)->give_back_();
  g_task_return_boolean(task, TRUE);
}

void note_served_body_dropped(std::size_t bytes) {
  if (bytes < kServedBodyCountedBytes) return;
  // Never destroyed: its timer and give-back may still be due as the process ends.
  static auto* const release = new QuietHeapRelease(kServedQuietMs, [] { release_free_heap(); });
  release->note_dropped();
}

}  // namespace quorvex::platform::gtk
