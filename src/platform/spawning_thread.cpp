#include "platform/spawning_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorvex::platform {

namespace {

struct SpawningThread {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<const std::function<void()>*> waiting;
  const std::function<void()>* running = nullptr;
  std::size_t finished = 0;  // how many pieces of work have run

  void serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !waiting.empty(); });
      running = waiting.front();
      waiting.pop_front();
      lock.unlock();
      (*running)();
      lock.lock();
      running = nullptr;
      ++finished;
      changed.notify_all();
    }
  }
};

// Made once and never destroyed: the thread runs until the process ends, so nothing it uses may go.
SpawningThread& spawning_thread() {
  static SpawningThread* const thread = [] {
    auto* made = new SpawningThread;
    std::thread([made] { made->serve(); }).detach();
    return made;
  }();
  return *thread;
}

}  // namespace

void run_on_spawning_thread(const std::function<void()>& work) {
  SpawningThread& thread = spawning_thread();
  std::unique_lock lock(thread.mutex);
  // The work's turn: everything queued before it has run once `finished` has passed its place.
  const std::size_t place = thread.finished + thread.waiting.size() + (thread.running != nullptr ? 1 : 0);
  thread.waiting.push_back(&work);
  thread.changed.notify_all();
  thread.changed.wait(lock, [&] { return thread.finished > place; });
}

}  // namespace quorvex::platform
