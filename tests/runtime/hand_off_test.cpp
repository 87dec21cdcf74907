#include "runtime/hand_off.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/run_task.h"
#include "runtime/timer.h"

namespace quorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::run_task;

// A stand-in for a window system's main loop: a thread of its own that runs
// the work handed to it, or drops work once it is closed.
class Loop {
 public:
  Loop() : thread_([this] { run(); }) {}
  ~Loop() {
    close();
    thread_.join();
  }

  void post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;  // dropped here, unrun
    queue_.push_back(std::move(work));
    wake_.notify_all();
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    wake_.notify_all();
  }
  std::thread::id id() const { return thread_.get_id(); }

  // Holds the loop busy (a dialog is open) until release().
  void hold() {
    post([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return released_; });
    });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool closed_ = false;
  bool released_ = false;
  std::thread thread_;
};

TEST(HandOffTest, TheWorkRunsOnTheLoopAndTheTaskGetsItsResult) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  Loop loop;
  auto post = [&loop](std::function<void()> work) { loop.post(std::move(work)); };
  auto ran_on_loop = run_task<bool>(runtime, [&]() -> Task<bool> {
    auto where = [] { return std::this_thread::get_id(); };
    auto id = co_await hand_off(post, std::move(where));
    co_return id && *id == loop.id();
  });
  EXPECT_TRUE(ran_on_loop);
  auto text = run_task<std::string>(runtime, [&]() -> Task<std::string> {
    auto work = [] { return std::string("chosen"); };
    auto got = co_await hand_off(post, std::move(work));
    co_return got.value_or("dropped");
  });
  EXPECT_EQ(text, "chosen");
  EXPECT_THROW(run_task<void>(runtime, [&]() -> Task<void> {
                 auto work = []() -> int { throw std::runtime_error("no display"); };
                 co_await hand_off(post, std::move(work));
               }),
               std::runtime_error);
}

TEST(HandOffTest, WorkDroppedUnrunEndsTheWaitEmpty) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  Loop loop;
  loop.close();
  auto post = [&loop](std::function<void()> work) { loop.post(std::move(work)); };
  auto got = run_task<std::optional<int>>(runtime, [&]() -> Task<std::optional<int>> {
    auto work = [] { return 7; };
    co_return co_await hand_off(post, std::move(work));
  });
  EXPECT_EQ(got, std::nullopt);
}

// While the loop is busy with the handed-off work, the single worker still
// runs other tasks: nothing holds it.
TEST(HandOffTest, TheWaitHoldsNoWorker) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  Loop loop;
  loop.hold();
  auto post = [&loop](std::function<void()> work) { loop.post(std::move(work)); };
  std::promise<int> handed_off;
  runtime.spawn([&]() -> Task<void> {
    auto work = [] { return 1; };
    auto got = co_await hand_off(post, std::move(work));
    handed_off.set_value(got.value_or(0));
  });
  auto other = run_task<int>(runtime, []() -> Task<int> { co_return 2; });
  EXPECT_EQ(other, 2);
  loop.release();
  auto future = handed_off.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), 1);
}

TEST(HandOffTest, ACancelledWaitEndsAtOnceAndDropsTheAnswer) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  Loop loop;
  loop.hold();
  auto post = [&loop](std::function<void()> work) { loop.post(std::move(work)); };
  auto outcome = run_task<std::optional<std::optional<int>>>(runtime, [&]() -> Task<std::optional<std::optional<int>>> {
    auto work = [] { return 5; };
    co_return co_await with_timeout(hand_off(post, std::move(work)), 20ms);
  });
  EXPECT_EQ(outcome, std::nullopt);  // timed out: the hand-off was cancelled
  loop.release();
}

}  // namespace
}  // namespace quorvex::runtime
