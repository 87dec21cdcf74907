#include "runtime/blocking_pool.h"

#include <algorithm>
#include <exception>
#include <string>
#include <thread>

#include <pthread.h>

#include "support/diag.h"

namespace quorvex::runtime {
namespace {

thread_local const BlockingPool* current_pool = nullptr;

void run_guarded(detail::BlockingJob& job) {
  try {
    job.run();
  } catch (const std::exception& e) {
    diag::line(diag::kDesktop, std::string("blocking job failed: ") + e.what());
  } catch (...) {
    diag::line(diag::kDesktop, "blocking job failed: unknown error");
  }
}

}  // namespace

struct BlockingPool::Worker {
  std::condition_variable wake;
  bool woken = false;  // under the pool's mutex: taken off the idle list for a job
  // Under the pool's mutex: started or woken for a queued job and not yet back at the queue.
  bool on_the_way = true;
  std::thread thread;
};

bool BlockingPool::executor_type::running_in_this_thread() const noexcept { return current_pool == pool_; }

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_while)
    : max_threads_(std::max<std::size_t>(1, max_threads)), idle_while_(idle_while) {}

BlockingPool::~BlockingPool() {
  stop();
  join();
  shutdown();
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return workers_.size();
}

void BlockingPool::post_job(std::unique_ptr<detail::BlockingJob> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shut_down_) {
      queue_.push_back(std::move(job));
      wake_or_start();
    }
  }
  // A job posted after shutdown() is destroyed here, without the lock (its destructor may post).
  job.reset();
}

void BlockingPool::wake_or_start() {
  if (stopped_) return;
  // A thread already woken or started for a queued job takes one; as many as are on their way
  // cover as many queued jobs (a busy thread that takes one first leaves the next to them).
  const auto on_the_way = std::count_if(workers_.begin(), workers_.end(), [](const auto& worker) { return worker->on_the_way; });
  if (queue_.size() <= std::size_t(on_the_way)) return;
  if (!idle_.empty()) {
    Worker* worker = idle_.back();
    idle_.pop_back();
    worker->on_the_way = true;
    worker->woken = true;
    worker->wake.notify_one();
    return;
  }
  // Every thread is busy: one of them takes the job when its own is done.
  if (workers_.size() >= max_threads_) return;
  auto worker = std::make_unique<Worker>();
  Worker* started = worker.get();
  workers_.push_back(std::move(worker));
  try {
    // Under the lock, so the thread's handle is set before the thread can end and be joined.
    started->thread = std::thread([this, started] { run_thread(started); });
  } catch (...) {
    workers_.pop_back();
    throw;
  }
}

void BlockingPool::run_thread(Worker* self) {
  current_pool = this;
  // Named, or it would carry the name of whichever thread started it (a lent turn thread's, say).
  ::pthread_setname_np(::pthread_self(), "blocking");
  std::unique_lock<std::mutex> lock(mutex_);
  self->on_the_way = false;
  while (!stopped_) {
    if (!queue_.empty()) {
      std::unique_ptr<detail::BlockingJob> job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      run_guarded(*job);
      job.reset();
      lock.lock();
      continue;
    }
    self->woken = false;
    idle_.push_back(self);
    self->wake.wait_for(lock, idle_while_, [&] { return self->woken || stopped_; });
    if (self->woken) {
      self->on_the_way = false;
      continue;
    }
    // Idle for the whole while, or stopped while idle: the thread ends.
    std::erase(idle_, self);
    break;
  }
  // The thread's handle goes to the ended ones, where the next thread to end (or join()) joins it;
  // this thread joins the one that ended before it. So at most one ended thread waits to be joined.
  auto mine = std::find_if(workers_.begin(), workers_.end(), [self](const auto& worker) { return worker.get() == self; });
  std::vector<std::unique_ptr<Worker>> earlier = std::exchange(ended_, {});
  ended_.push_back(std::move(*mine));
  workers_.erase(mine);
  if (workers_.empty()) all_ended_.notify_all();
  lock.unlock();
  for (auto& worker : earlier) worker->thread.join();
}

void BlockingPool::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  for (Worker* worker : idle_) worker->wake.notify_one();
}

void BlockingPool::join() {
  std::vector<std::unique_ptr<Worker>> ended;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    all_ended_.wait(lock, [&] { return workers_.empty(); });
    ended = std::exchange(ended_, {});
  }
  // Each ended thread joins the one that ended before it, so joining the last joins them all.
  for (auto& worker : ended) worker->thread.join();
}

void BlockingPool::shutdown() {
  std::deque<std::unique_ptr<detail::BlockingJob>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shut_down_ = true;
    dropped.swap(queue_);
  }
  dropped.clear();
  boost::asio::execution_context::shutdown();
}

}  // namespace quorvex::runtime
