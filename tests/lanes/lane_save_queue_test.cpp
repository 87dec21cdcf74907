// The group commit of the chat lanes' file, with a writer the test controls: it can hold a write
// until released and make writes fail.

#include "lanes/lane_save_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::lanes {
namespace {

// Stands for the file: each write copies the "memory" value. A write can be held until released.
class HeldWriter {
 public:
  LaneSaveQueue::Writer writer() {
    return [this]() -> Status {
      std::unique_lock<std::mutex> lock(mutex_);
      ++started_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !hold_; });
      if (fail_) return Err("disk full");
      file_ = memory_;
      return {};
    };
  }
  void set_memory(int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_ = value;
  }
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  void set_failing(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_ = fail;
  }
  void wait_started(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_ >= count; });
  }
  int file() {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int memory_ = 0;
  int file_ = 0;
  int started_ = 0;
  bool hold_ = false;
  bool fail_ = false;
};

// Collects the outcomes handed to when_saved callbacks.
class Outcomes {
 public:
  LaneSaveQueue::Done slot(int index) {
    return [this, index](Status outcome) {
      std::lock_guard<std::mutex> lock(mutex_);
      got_[index] = outcome.ok() ? std::string("ok") : outcome.error();
      changed_.notify_all();
    };
  }
  explicit Outcomes(int count) : got_(static_cast<std::size_t>(count)) {}
  std::optional<std::string> at(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_[static_cast<std::size_t>(index)];
  }
  std::string wait(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return got_[static_cast<std::size_t>(index)].has_value(); });
    return *got_[static_cast<std::size_t>(index)];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<std::string>> got_;
};

// Runs each job on a thread of its own, as the blocking pool would.
class ThreadRunner {
 public:
  ~ThreadRunner() {
    for (auto& thread : threads_) thread.join();
  }
  LaneSaveQueue::JobRunner runner() {
    return [this](std::function<void()> job) {
      std::lock_guard<std::mutex> lock(mutex_);
      threads_.emplace_back(std::move(job));
    };
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

TEST(LaneSaveQueue, ChangesDuringAWriteShareTheNextWriteAndEachWaiterGetsItsWritesOutcome) {
  HeldWriter file;
  ThreadRunner threads;  // declared before the queue: joined after the queue has finished
  LaneSaveQueue queue(file.writer());
  queue.set_job_runner(threads.runner());
  Outcomes outcomes(6);

  file.hold();
  file.set_memory(1);
  queue.note_change();
  queue.when_saved(outcomes.slot(0));
  file.wait_started(1);  // the first write runs (held), carrying change 1
  for (int change = 2; change <= 6; ++change) {
    file.set_memory(change);
    queue.note_change();
    queue.when_saved(outcomes.slot(change - 1));
  }
  EXPECT_FALSE(outcomes.at(0)) << "nobody is answered before the write that carries their change ends";
  file.release();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(outcomes.wait(i), "ok") << i;
  EXPECT_EQ(file.file(), 6) << "the newest state landed";
  // One write for the first change, one for the five made while it ran.
  EXPECT_EQ(queue.counts().writes, 2u);
  EXPECT_EQ(queue.counts().saved_through, 6u);
}

TEST(LaneSaveQueue, AFailedWriteAnswersWhatItCarriedAndTheNextAttemptCarriesEverythingUnsaved) {
  HeldWriter file;
  LaneSaveQueue queue(file.writer());  // no runner: writes run on the asking thread
  file.set_memory(1);
  queue.note_change();
  ASSERT_TRUE(queue.wait_saved().ok());

  file.set_failing(true);
  file.set_memory(2);
  queue.note_change();
  Status refused = queue.wait_saved();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "disk full");
  EXPECT_EQ(file.file(), 1) << "the file keeps what was saved before";

  // Asking again after the failure tries again; so does the next change.
  EXPECT_FALSE(queue.wait_saved().ok());
  file.set_failing(false);
  file.set_memory(3);
  queue.note_change();
  EXPECT_TRUE(queue.wait_saved().ok());
  EXPECT_EQ(file.file(), 3);
}

TEST(LaneSaveQueue, WaitersWithNothingUnsavedAreAnsweredAtOnceWithoutAWrite) {
  HeldWriter file;
  LaneSaveQueue queue(file.writer());
  Outcomes outcomes(2);
  queue.when_saved(outcomes.slot(0));
  EXPECT_EQ(outcomes.at(0), "ok");
  EXPECT_EQ(queue.counts().writes, 0u);

  queue.note_change();  // written here, on this thread
  EXPECT_EQ(queue.counts().writes, 1u);
  queue.when_saved(outcomes.slot(1));
  EXPECT_EQ(outcomes.at(1), "ok");
  EXPECT_EQ(queue.counts().writes, 1u);
}

TEST(LaneSaveQueue, AWriteTheRunnerNeverStartedIsDoneWhenTheQueueGoes) {
  HeldWriter file;
  std::vector<std::function<void()>> dropped;  // a runner that was shut down keeps the job unrun
  std::optional<Status> answer;
  {
    LaneSaveQueue queue(file.writer());
    queue.set_job_runner([&](std::function<void()> job) { dropped.push_back(std::move(job)); });
    file.set_memory(7);
    queue.note_change();
    queue.when_saved([&](Status outcome) { answer = std::move(outcome); });
    EXPECT_EQ(file.file(), 0);
  }
  EXPECT_EQ(file.file(), 7) << "the last change landed";
  EXPECT_FALSE(answer) << "the waiter belonged to what was shut down";
  ASSERT_EQ(dropped.size(), 1u);
  dropped.front()();  // a late start of the job does nothing
  EXPECT_EQ(file.file(), 7);
}

// Many threads change and wait at once; every waiter is told ok and the file ends as the newest
// state (writes are shared whenever changes arrive while one runs).
TEST(LaneSaveQueue, ConcurrentChangesAllLandThroughSharedWrites) {
  std::mutex memory_mutex;
  std::vector<int> memory;
  std::vector<int> file;
  std::atomic<int> writes{0};
  ThreadRunner threads;
  LaneSaveQueue queue([&]() -> Status {
    ++writes;
    std::vector<int> snapshot;
    {
      std::lock_guard<std::mutex> lock(memory_mutex);
      snapshot = memory;
    }
    std::this_thread::yield();
    file = std::move(snapshot);
    return {};
  });
  queue.set_job_runner(threads.runner());
  std::atomic<int> failures{0};
  std::vector<std::thread> changers;
  for (int t = 0; t < 8; ++t) {
    changers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        {
          std::lock_guard<std::mutex> lock(memory_mutex);
          memory.push_back(t * 100 + i);
        }
        queue.note_change();
        if (!queue.wait_saved().ok()) ++failures;
      }
    });
  }
  for (auto& changer : changers) changer.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(file.size(), 200u);
  EXPECT_EQ(queue.counts().changes, 200u);
  EXPECT_LE(writes.load(), 200);
}

}  // namespace
}  // namespace quorvex::lanes
