#include "lanes/lane_save_queue.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvex::lanes {
namespace {

constexpr const char* kSaveDropped = "The chat lanes were not saved: the app is closing.";

struct Waiter {
  std::uint64_t ticket = 0;  // the change count when it asked
  LaneSaveQueue::Done done;
};

}  // namespace

struct LaneSaveQueue::Core {
  explicit Core(Writer writer) : writer(std::move(writer)) {}

  // Writes until a write has carried every change noted; answers each waiter with the outcome of
  // the first write that started after its changes. Does nothing when another thread runs the
  // loop (or already ran it).
  static void run_writes(const std::shared_ptr<Core>& core);
  // Under the lock: claims the write loop for the caller when none is started.
  bool claim_writes() {
    if (writing || closed) return false;
    writing = true;
    return true;
  }
  static void start_writes(const std::shared_ptr<Core>& core, const JobRunner& runner) {
    if (!runner) {
      run_writes(core);
      return;
    }
    runner([core] { run_writes(core); });
  }

  std::mutex mutex;
  std::condition_variable idle;  // signalled when a write loop ends
  Writer writer;                 // set once; used by one write loop at a time
  JobRunner runner;
  std::uint64_t changes = 0;
  std::uint64_t saved_through = 0;
  std::uint64_t writes = 0;
  bool writing = false;  // a write loop was started (handed to the runner or running)
  bool running = false;  // ... and has begun on some thread
  bool closed = false;
  std::vector<Waiter> waiters;
};

namespace {

Status guarded_write(const LaneSaveQueue::Writer& writer) {
  try {
    return writer();
  } catch (const std::exception& error) {
    return Err(error.what());
  }
}

}  // namespace

void LaneSaveQueue::Core::run_writes(const std::shared_ptr<Core>& core) {
  std::unique_lock<std::mutex> lock(core->mutex);
  if (core->running || !core->writing) return;
  core->running = true;
  for (;;) {
    // Every change counted up to here is in memory before the writer takes its snapshot.
    const std::uint64_t target = core->changes;
    ++core->writes;
    lock.unlock();
    Status outcome = guarded_write(core->writer);
    lock.lock();
    if (outcome.ok()) core->saved_through = std::max(core->saved_through, target);
    std::vector<Waiter> carried;
    auto rest = std::stable_partition(core->waiters.begin(), core->waiters.end(),
                                      [target](const Waiter& waiter) { return waiter.ticket > target; });
    std::move(rest, core->waiters.end(), std::back_inserter(carried));
    core->waiters.erase(rest, core->waiters.end());
    // A waiter left over asked after a change this write may have missed, so it implies more changes.
    const bool again = core->changes > target;
    if (!again) {
      core->writing = false;
      core->running = false;
    }
    lock.unlock();
    for (auto& waiter : carried) waiter.done(outcome);
    if (!again) {
      core->idle.notify_all();
      return;
    }
    lock.lock();
  }
}

LaneSaveQueue::LaneSaveQueue(Writer writer) : core_(std::make_shared<Core>(std::move(writer))) {}

LaneSaveQueue::~LaneSaveQueue() {
  std::vector<Waiter> unanswered;
  std::unique_lock<std::mutex> lock(core_->mutex);
  // A job the runner never started (its runtime was shut down) would leave the last changes
  // unwritten: they are written here. Whoever waited for it belongs to what was shut down, so
  // its callback is dropped unanswered (a waiting thread or task then gets kSaveDropped).
  const bool handed_over = core_->writing && !core_->running;
  if (handed_over) unanswered = std::exchange(core_->waiters, {});
  lock.unlock();
  if (handed_over) Core::run_writes(core_);
  lock.lock();
  core_->idle.wait(lock, [&] { return !core_->writing; });
  core_->closed = true;
  core_->runner = nullptr;
}

void LaneSaveQueue::set_job_runner(JobRunner runner) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->runner = std::move(runner);
}

void LaneSaveQueue::note_change() {
  JobRunner runner;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    ++core_->changes;
    start = core_->claim_writes();
    if (start) runner = core_->runner;
  }
  if (start) Core::start_writes(core_, runner);
}

void LaneSaveQueue::when_saved(Done done) {
  JobRunner runner;
  bool start = false;
  bool waiting = false;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    const std::uint64_t ticket = core_->changes;
    if (ticket > core_->saved_through) {
      core_->waiters.push_back(Waiter{ticket, std::move(done)});
      waiting = true;
      // A write that failed, with nothing changed since, is tried again for the new waiter.
      start = core_->claim_writes();
      if (start) runner = core_->runner;
    }
  }
  if (!waiting) {
    // Everything noted is saved already.
    done(Status());
    return;
  }
  if (start) Core::start_writes(core_, runner);
}

Status LaneSaveQueue::wait_saved() {
  // A callback dropped uncalled breaks the promise: the wait then ends with kSaveDropped.
  auto promise = std::make_shared<std::promise<Status>>();
  auto outcome = promise->get_future();
  when_saved([promise](Status saved) { promise->set_value(std::move(saved)); });
  try {
    return outcome.get();
  } catch (const std::future_error&) {
    return Err(kSaveDropped);
  }
}

LaneSaveQueue::Counts LaneSaveQueue::counts() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return Counts{core_->changes, core_->saved_through, core_->writes};
}

}  // namespace quorvex::lanes
