// The give-back after a burst of served bodies: one per burst, however many bodies and from however
// many threads, none while bodies keep being dropped, and never on the thread that runs the main loop.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gtk/served_heap_release.h"

namespace quorvex::platform::gtk {
namespace {

constexpr guint kQuietMs = 40;

// Counts the give-backs and the threads they ran on; a give-back may be held until let go.
struct GiveBacks {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  int on_loop_thread = 0;
  bool hold = false;
  int held = 0;
  std::thread::id loop_thread = std::this_thread::get_id();

  std::function<void()> call() {
    return [this] {
      std::unique_lock<std::mutex> lock(mutex);
      ++count;
      if (std::this_thread::get_id() == loop_thread) ++on_loop_thread;
      ++held;
      changed.notify_all();
      changed.wait(lock, [this] { return !hold; });
      --held;
      changed.notify_all();
    };
  }
  int counted() {
    std::lock_guard<std::mutex> lock(mutex);
    return count;
  }
  void let_go() {
    std::unique_lock<std::mutex> lock(mutex);
    hold = false;
    changed.notify_all();
    changed.wait(lock, [this] { return held == 0; });
  }
};

// Runs the default main context until `done` holds; false if it did not within ten seconds.
bool run_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the default main context for `ms` milliseconds.
void run_for(guint ms) {
  bool over = false;
  g_timeout_add(ms, [](gpointer data) -> gboolean {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
  }, &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

TEST(QuietHeapRelease, OneGiveBackPerBurstOffTheLoopThread) {
  GiveBacks seen;
  QuietHeapRelease release(kQuietMs, seen.call());

  // Bodies let go on WebKit's threads and on the GTK thread alike.
  std::vector<std::thread> droppers;
  for (int t = 0; t < 4; ++t) {
    droppers.emplace_back([&release] {
      for (int i = 0; i < 200; ++i) release.note_dropped();
    });
  }
  for (int i = 0; i < 200; ++i) release.note_dropped();
  for (std::thread& dropper : droppers) dropper.join();

  ASSERT_TRUE(run_until([&] { return seen.counted() == 1; }));
  run_for(kQuietMs * 4);  // nothing dropped since: no second give-back
  EXPECT_EQ(seen.counted(), 1);

  // The next burst (a reload, a room opened) gives back again, once.
  for (int i = 0; i < 30; ++i) release.note_dropped();
  ASSERT_TRUE(run_until([&] { return seen.counted() == 2; }));
  run_for(kQuietMs * 4);
  EXPECT_EQ(seen.counted(), 2);
  EXPECT_EQ(seen.on_loop_thread, 0);
}

TEST(QuietHeapRelease, NoneWhileBodiesKeepComing) {
  GiveBacks seen;
  QuietHeapRelease release(kQuietMs, seen.call());

  // A body dropped four times in each quiet spell, from the loop's own timer (added before the first
  // drop arms the check, so that in a turn of the loop where both are due it runs first).
  struct Dropping {
    QuietHeapRelease* release;
    GiveBacks* seen;
    int left;
    int seen_early;
  } dropping{&release, &seen, 40, 0};
  g_timeout_add(kQuietMs / 4, [](gpointer data) -> gboolean {
    auto& state = *static_cast<Dropping*>(data);
    if (state.seen->counted() != 0) ++state.seen_early;
    if (state.left-- == 0) return G_SOURCE_REMOVE;
    state.release->note_dropped();
    return G_SOURCE_CONTINUE;
  }, &dropping);

  ASSERT_TRUE(run_until([&] { return dropping.left < 0; }));
  EXPECT_EQ(dropping.seen_early, 0);
  ASSERT_TRUE(run_until([&] { return seen.counted() == 1; }));
  run_for(kQuietMs * 4);
  EXPECT_EQ(seen.counted(), 1);
}

TEST(QuietHeapRelease, ADropWhileAGiveBackRunsArmsTheNext) {
  GiveBacks seen;
  seen.hold = true;
  QuietHeapRelease release(kQuietMs, seen.call());

  release.note_dropped();
  ASSERT_TRUE(run_until([&] {
    std::lock_guard<std::mutex> lock(seen.mutex);
    return seen.held == 1;
  }));
  // The give-back is still running when more bodies are let go.
  for (int i = 0; i < 10; ++i) release.note_dropped();
  ASSERT_TRUE(run_until([&] { return seen.counted() == 2; }));
  seen.let_go();
  run_for(kQuietMs * 4);
  EXPECT_EQ(seen.counted(), 2);
  EXPECT_EQ(seen.on_loop_thread, 0);
}

}  // namespace
}  // namespace quorvex::platform::gtk
