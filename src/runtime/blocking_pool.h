#pragma once
// The threads the runtime runs blocking calls on (file work, store writes, waits on processes), as an
// Asio execution context: post() to it or to a strand on its executor.
//
// A thread starts when a job arrives and none is idle, up to the pool's bound; the job goes to the
// thread that went idle last, so the others stay idle, and a thread idle for the pool's idle while
// ends. A thread that ends hands back what the C library keeps for it: glibc keeps up to seven freed
// blocks of each size up to 1 KiB in a cache of each thread's own, which pin the pages they sit on
// (malloc_trim cannot give them back) and go back only when the thread ends. Sixteen threads taking
// jobs in turn held about 3,000 such pages through a long chat.
//
// stop() lets running jobs finish and ends every thread; queued jobs stay queued until shutdown()
// destroys them (with the strands' queued handlers), as Asio's thread_pool does.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>

namespace quorvex::runtime {

namespace detail {

class BlockingJob {
 public:
  virtual ~BlockingJob() = default;
  virtual void run() = 0;
};

template <class F>
class BlockingJobOf final : public BlockingJob {
 public:
  explicit BlockingJobOf(F f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  F f_;
};

}  // namespace detail

class BlockingPool : public boost::asio::execution_context {
 public:
  class executor_type {
   public:
    template <class F>
    void execute(F&& f) const {
      pool_->post_job(std::make_unique<detail::BlockingJobOf<std::decay_t<F>>>(std::forward<F>(f)));
    }
    boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept { return *pool_; }
    // A job never runs inside the call that posts it.
    static constexpr boost::asio::execution::blocking_t::never_t query(boost::asio::execution::blocking_t) noexcept {
      return boost::asio::execution::blocking.never;
    }
    executor_type require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }
    // Whether the calling thread is one of this pool's.
    bool running_in_this_thread() const noexcept;

    friend bool operator==(const executor_type& a, const executor_type& b) noexcept { return a.pool_ == b.pool_; }
    friend bool operator!=(const executor_type& a, const executor_type& b) noexcept { return a.pool_ != b.pool_; }

   private:
    friend class BlockingPool;
    explicit executor_type(BlockingPool* pool) noexcept : pool_(pool) {}
    BlockingPool* pool_;
  };

  BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_while);
  ~BlockingPool();  // stop(), join(), shutdown()
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  executor_type get_executor() noexcept { return executor_type(this); }

  // No job starts any more; running ones finish and every thread ends. Idempotent.
  void stop();
  // Waits for every thread to end (after stop()); never from one of the pool's threads.
  void join();
  // Destroys the queued jobs and the services' pending work (strands' queues); a job posted later is
  // destroyed at once. After join().
  void shutdown();

  // How many threads the pool has now (running a job or idle).
  std::size_t thread_count() const;

 private:
  struct Worker;
  void post_job(std::unique_ptr<detail::BlockingJob> job);
  void run_thread(Worker* self);
  // Under the lock: a thread for the job just queued, waking the one that went idle last or starting
  // one when none is idle and the bound allows.
  void wake_or_start();

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_while_;
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<detail::BlockingJob>> queue_;  // under mutex_
  std::vector<std::unique_ptr<Worker>> workers_;            // under mutex_: the threads that run
  std::vector<Worker*> idle_;                                // under mutex_: the idle ones, the last gone idle at the back
  std::vector<std::unique_ptr<Worker>> ended_;               // under mutex_: ended threads not yet joined
  bool stopped_ = false;                                     // under mutex_
  bool shut_down_ = false;                                   // under mutex_
  std::condition_variable all_ended_;                        // workers_ became empty
};

}  // namespace quorvex::runtime
