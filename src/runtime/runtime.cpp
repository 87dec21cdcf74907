#include "runtime/runtime.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/group_core.h"
#include "support/diag.h"
#include "support/fatal.h"
#include "support/heap.h"

namespace quorvex::runtime {
namespace {

// io_context keeps shutdown() protected; the runtime needs it
// to destroy pending work while the contexts themselves stay alive for the
// objects that still refer to them.
class WorkerContext : public boost::asio::io_context {
 public:
  using boost::asio::io_context::io_context;
  using boost::asio::io_context::shutdown;
};

std::size_t worker_count(std::size_t requested) {
  if (requested > 0) return requested;
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

std::size_t blocking_count(std::size_t requested) { return requested > 0 ? requested : 16; }

// Boost's strand service gives a context's strands a fixed pool of locks (193), each made the first time
// a new strand draws it. Made on demand, they were cut from the heap one at a time over a long run, each
// wherever the heap's free space then lay, and stayed there for good: in a long chat such a lock alone
// kept many a heap page resident. A strand's lock is picked from its address and the service's running
// count of strands, so this many strands drawn in a row, each ended at once, reach every lock (512 did):
// the pool is made at the start, while the heap is compact.
constexpr std::size_t kStrandDraws = 1024;

template <class Executor>
void make_every_strand_lock(const Executor& executor) {
  for (std::size_t i = 0; i < kStrandDraws; ++i) (void)boost::asio::make_strand(executor);
}

// Runs a context's handlers until it stops; a handler outside any task that throws is written as a
// diagnostic and the thread goes on.
void run_context(boost::asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::exception& e) {
      diag::line(diag::kDesktop, std::string("task failed: ") + e.what());
    } catch (...) {
      diag::line(diag::kDesktop, "task failed: unknown error");
    }
  }
}

}  // namespace

namespace detail {

// A thread of its own running one single-threaded context while it is held. A thread made by
// dedicated_thread holds itself for good; one made by held_thread ends once no hold is left and the
// context has run out of work, and the next hold starts another thread on the same context. An ended
// thread is joined on the blocking pool, which then gives the free heap back: its cache of freed
// blocks went back to its arena only as it ended.
struct DedicatedThread {
  DedicatedThread(std::string thread_name, BlockingPool& blocking) : name(std::move(thread_name)), io(1), pool(blocking) {}

  // Under `mutex`: one hold more, starting a thread when none runs.
  void hold() {
    if (holds++ == 0) work.emplace(boost::asio::make_work_guard(io));
    if (running) return;  // a thread that ran out of work meanwhile sees the hold and runs on
    io.restart();
    running = true;
    try {
      thread = std::thread([this] {
        run();
        // The thread's turns were cut from its arena: its free top goes back before the thread ends.
        release_thread_arena_top();
      });
    } catch (...) {
      running = false;
      if (--holds == 0) work.reset();
      throw;
    }
  }

  // Under `mutex`: one hold less; the thread ends once the context has no work left.
  void release() {
    if (--holds == 0) work.reset();
  }

  // Under `mutex`: no thread starts any more and the running one ends (shutdown joins it).
  void stop() {
    stopping = true;
    work.reset();
    io.stop();
  }

  void run() {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    for (;;) {
      run_context(io);
      std::lock_guard<std::mutex> lock(mutex);
      // Out of work just as a new hold came: the context runs on here.
      if (holds > 0 && !stopping) {
        io.restart();
        continue;
      }
      running = false;
      // At shutdown the handle stays for the join; otherwise the pool joins this thread once it has
      // ended (posted under the lock, so before shutdown can stop the pool).
      if (stopping) return;
      auto ended = std::make_shared<EndedThread>(std::move(thread));
      boost::asio::post(pool.get_executor(), [ended] {
        ended->join();
        release_free_heap();
      });
      return;
    }
  }

  // An ended thread's handle, joined by whoever drops it last (the pool's job, or the pool's shutdown
  // destroying that job unrun).
  struct EndedThread {
    explicit EndedThread(std::thread ended) : thread(std::move(ended)) {}
    ~EndedThread() { join(); }
    void join() {
      if (thread.joinable()) thread.join();
    }
    std::thread thread;
  };

  const std::string name;
  WorkerContext io;
  BlockingPool& pool;
  std::mutex mutex;
  std::size_t holds = 0;  // under `mutex`
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;  // under `mutex`: while held
  bool lasting = false;   // under `mutex`: made by dedicated_thread, holding itself
  bool running = false;   // under `mutex`: a thread runs the context
  bool stopping = false;  // under `mutex`: the runtime is shutting down
  std::thread thread;     // under `mutex`: the running thread, or one ended at shutdown
};

}  // namespace detail

struct Runtime::Impl {
  explicit Impl(const RuntimeOptions& options)
      : io(),
        work(boost::asio::make_work_guard(io)),
        pool(blocking_count(options.blocking_threads), options.blocking_idle),
        grace(options.shutdown_grace),
        own(std::make_shared<detail::GroupCore>("runtime")) {
    groups.push_back(own);
    make_every_strand_lock(io.get_executor());
    make_every_strand_lock(pool.get_executor());
    const std::size_t count = worker_count(options.worker_threads);
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      workers.emplace_back([this] { run_worker(); });
    }
  }

  void run_worker() { run_context(io); }

  bool on_dedicated_thread() {
    std::lock_guard<std::mutex> lock(dedicated_mutex);
    for (const auto& thread : dedicated) {
      if (thread->io.get_executor().running_in_this_thread()) return true;
    }
    return false;
  }

  // The dedicated threads made so far; joined without the lock, which a thread may take meanwhile.
  std::vector<detail::DedicatedThread*> dedicated_threads() {
    std::lock_guard<std::mutex> lock(dedicated_mutex);
    std::vector<detail::DedicatedThread*> threads;
    for (const auto& thread : dedicated) threads.push_back(thread.get());
    return threads;
  }

  void stop_dedicated() {
    for (detail::DedicatedThread* thread : dedicated_threads()) {
      std::lock_guard<std::mutex> lock(thread->mutex);
      thread->stop();
    }
  }

  // Under dedicated_mutex: the thread named `name`, made when there is none.
  const std::shared_ptr<detail::DedicatedThread>& dedicated_named(const std::string& name) {
    for (const auto& thread : dedicated) {
      if (thread->name == name) return thread;
    }
    return dedicated.emplace_back(std::make_shared<detail::DedicatedThread>(name, pool));
  }

  WorkerContext io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  BlockingPool pool;
  std::vector<std::thread> workers;
  std::chrono::milliseconds grace;
  std::shared_ptr<detail::GroupCore> own;  // the group of Runtime::spawn
  std::mutex groups_mutex;
  std::vector<std::weak_ptr<detail::GroupCore>> groups;  // under groups_mutex
  std::atomic<bool> stopped{false};
  std::mutex shutdown_mutex;
  bool joined = false;  // under shutdown_mutex
  std::mutex dedicated_mutex;
  // Under dedicated_mutex; never shrinks (a context may be referred to after its thread ends).
  std::vector<std::shared_ptr<detail::DedicatedThread>> dedicated;
};

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>(options)) {}

Runtime::~Runtime() {
  if (on_runtime_thread()) {
    fatal("the runtime was destroyed from one of its own threads");
  }
  shutdown();
}

Executor Runtime::executor() { return impl_->io.get_executor(); }

BlockingPool& Runtime::blocking_pool() { return impl_->pool; }

std::optional<Executor> Runtime::task_executor() {
  if (impl_->stopped.load(std::memory_order_acquire)) return std::nullopt;
  return Executor(boost::asio::make_strand(impl_->io));
}

std::optional<Executor> Runtime::task_executor_on(Executor executor) {
  if (impl_->stopped.load(std::memory_order_acquire)) return std::nullopt;
  return executor;
}

std::optional<Executor> Runtime::dedicated_thread(const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->dedicated_mutex);
  if (impl_->stopped.load(std::memory_order_acquire)) return std::nullopt;
  detail::DedicatedThread& thread = *impl_->dedicated_named(name);
  std::lock_guard<std::mutex> held(thread.mutex);
  if (thread.stopping) return std::nullopt;
  if (!thread.lasting) {
    thread.lasting = true;  // held for good from now on
    thread.hold();
  }
  return Executor(thread.io.get_executor());
}

std::optional<ThreadHold> Runtime::held_thread(const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->dedicated_mutex);
  if (impl_->stopped.load(std::memory_order_acquire)) return std::nullopt;
  std::shared_ptr<detail::DedicatedThread> thread = impl_->dedicated_named(name);
  std::lock_guard<std::mutex> held(thread->mutex);
  if (thread->stopping) return std::nullopt;
  thread->hold();
  return ThreadHold(thread, Executor(thread->io.get_executor()));
}

ThreadHold::ThreadHold(std::shared_ptr<detail::DedicatedThread> thread, Executor executor)
    : thread_(std::move(thread)), executor_(std::move(executor)) {}

ThreadHold::ThreadHold(ThreadHold&& other) noexcept
    : thread_(std::exchange(other.thread_, nullptr)), executor_(other.executor_) {}

ThreadHold& ThreadHold::operator=(ThreadHold&& other) noexcept {
  if (this != &other) {
    release();
    thread_ = std::exchange(other.thread_, nullptr);
    executor_ = other.executor_;
  }
  return *this;
}

ThreadHold::~ThreadHold() { release(); }

void ThreadHold::release() {
  // Dropped only after the unlock: a hold given back after the runtime is gone holds the last copy.
  const std::shared_ptr<detail::DedicatedThread> thread = std::exchange(thread_, nullptr);
  if (!thread) return;
  std::lock_guard<std::mutex> lock(thread->mutex);
  thread->release();
}

void Runtime::report_task_failure(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const boost::system::system_error& e) {
    // A cancelled task ends this way; that is no failure.
    if (e.code() == boost::asio::error::operation_aborted) return;
    diag::line(diag::kDesktop, std::string("task failed: ") + e.what());
  } catch (const std::exception& e) {
    diag::line(diag::kDesktop, std::string("task failed: ") + e.what());
  } catch (...) {
    diag::line(diag::kDesktop, "task failed: unknown error");
  }
}

void Runtime::spawn(std::function<Task<void>()> make_task) {
  spawn_into(impl_->own, task_executor(), std::move(make_task));
}

SerialExecutor Runtime::serial_executor() { return boost::asio::make_strand(impl_->pool.get_executor()); }

bool Runtime::on_worker_thread() { return impl_->io.get_executor().running_in_this_thread(); }

bool Runtime::on_runtime_thread() {
  return impl_->io.get_executor().running_in_this_thread() || impl_->pool.get_executor().running_in_this_thread() ||
         impl_->on_dedicated_thread();
}

void Runtime::adopt(const std::shared_ptr<detail::GroupCore>& group) {
  std::lock_guard<std::mutex> lock(impl_->groups_mutex);
  // Forget groups that are gone, so owners made and dropped over a long run do not pile up.
  std::erase_if(impl_->groups, [](const auto& known) { return known.expired(); });
  impl_->groups.push_back(group);
  if (impl_->stopped.load(std::memory_order_acquire)) group->cancel();
}

const std::shared_ptr<detail::GroupCore>& Runtime::own_group() { return impl_->own; }

std::chrono::milliseconds Runtime::shutdown_grace() const { return impl_->grace; }

namespace {

std::vector<std::shared_ptr<detail::GroupCore>> cancel_groups(std::mutex& mutex,
                                                              std::vector<std::weak_ptr<detail::GroupCore>>& known) {
  std::vector<std::shared_ptr<detail::GroupCore>> live;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& weak : known) {
      if (auto group = weak.lock()) live.push_back(std::move(group));
    }
  }
  for (const auto& group : live) group->cancel();
  return live;
}

}  // namespace

void Runtime::shutdown() {
  {
    // Under the registry's lock, so a group adopted from now on is cancelled at once.
    std::lock_guard<std::mutex> lock(impl_->groups_mutex);
    impl_->stopped.store(true, std::memory_order_release);
  }
  auto groups = cancel_groups(impl_->groups_mutex, impl_->groups);
  // A runtime thread cannot wait for the tasks nor join itself: from inside a
  // task or a blocking call this only cancels and stops the runtime; the
  // owner's later shutdown() (or the destructor) joins the threads.
  if (on_runtime_thread()) {
    impl_->work.reset();
    impl_->io.stop();
    impl_->stop_dedicated();
    return;
  }
  std::lock_guard<std::mutex> lock(impl_->shutdown_mutex);
  if (impl_->joined) return;
  // The workers still run: cancelled tasks unwind (their clean-up runs, calls
  // are answered) before anything is destroyed.
  const auto deadline = std::chrono::steady_clock::now() + impl_->grace;
  // Once stopped from a runtime thread nothing unwinds any more: no wait then.
  if (impl_->io.stopped()) groups.clear();
  for (const auto& group : groups) {
    if (!group->wait_until(deadline)) {
      diag::line(diag::kDesktop, "shutdown: " + std::to_string(group->size()) + " task(s) of group " + group->name() +
                                     " did not end after cancellation; they are destroyed");
    }
  }
  groups.clear();
  impl_->work.reset();
  impl_->io.stop();
  impl_->stop_dedicated();
  impl_->joined = true;
  for (auto& worker : impl_->workers) worker.join();
  impl_->workers.clear();
  // None is made any more (the runtime is stopped): this is every one of them.
  const auto dedicated = impl_->dedicated_threads();
  for (detail::DedicatedThread* thread : dedicated) {
    std::thread running;
    {
      std::lock_guard<std::mutex> held(thread->mutex);
      running = std::move(thread->thread);
    }
    if (running.joinable()) running.join();
  }
  // Running blocking calls finish; queued ones are dropped.
  impl_->pool.stop();
  impl_->pool.join();
  // Destroys every suspended task (and any handler posted to the stopped
  // context), while the contexts stay alive for objects that refer to them.
  impl_->pool.shutdown();
  impl_->io.shutdown();
  for (detail::DedicatedThread* thread : dedicated) thread->io.shutdown();
}

}  // namespace quorvex::runtime
