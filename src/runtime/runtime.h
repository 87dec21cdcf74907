#pragma once
// The asynchronous runtime: a pool of worker threads running C++20 coroutine
// tasks (Boost.Asio awaitables), and a separate blocking pool for file work
// and other calls that block a thread (runtime/blocking_pool.h: its threads
// start as work arrives and end after an idle while).
//
//   runtime.spawn([]() -> Task<void> { co_await ...; });
//   auto text = co_await runtime.run_blocking([] { return read_file(p); });
//
// Every task belongs to a task group (runtime/task_group.h): the one of the
// owner that spawned it (a command call, a turn, a connection), or the
// runtime's own group for spawn(). Shutdown cancels every group and waits for
// its tasks before the threads stop.
//
// GCC 12 destroys some temporaries inside a co_await expression twice: a
// lambda that captures by value, or an object made with Type{...}. Name such
// values first and move them in:
//   auto job = [owner = shared] { return owner->load(); };
//   auto value = co_await runtime.run_blocking(std::move(job));

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/blocking_pool.h"

namespace quorvex::runtime {

namespace detail {
class GroupCore;
struct DedicatedThread;
}  // namespace detail

template <class T>
using Task = boost::asio::awaitable<T>;
using Executor = boost::asio::any_io_executor;

struct RuntimeOptions {
  std::size_t worker_threads = 0;    // 0: one per processor, at least 2
  std::size_t blocking_threads = 0;  // 0: 16, the most the blocking pool runs at once
  // How long shutdown waits for cancelled tasks to end before it destroys
  // the ones still suspended.
  std::chrono::milliseconds shutdown_grace{5000};
  // How long a blocking pool thread stays idle before it ends (one starts again when work arrives).
  std::chrono::milliseconds blocking_idle{2000};
};

// A hold on one of the runtime's dedicated threads (Runtime::held_thread): while a hold on it lives the
// thread runs. Once the last is dropped the thread ends as soon as its context has no work left (every
// task on it done, no handler queued, no timer or wait pending), handing back what the C library keeps
// for it (see blocking_pool.h); the next hold starts a thread again on the same context, so the
// executor stays the same. Move-only.
class ThreadHold {
 public:
  ThreadHold(ThreadHold&& other) noexcept;
  ThreadHold& operator=(ThreadHold&& other) noexcept;
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;
  ~ThreadHold();

  const Executor& executor() const { return executor_; }

 private:
  friend class Runtime;
  ThreadHold(std::shared_ptr<detail::DedicatedThread> thread, Executor executor);
  void release();
  std::shared_ptr<detail::DedicatedThread> thread_;  // empty once released or moved from
  Executor executor_;
};

// Runs blocking jobs one at a time, in the order they were posted, on the
// blocking pool: a serial executor that never holds a runtime worker.
using SerialExecutor = boost::asio::strand<BlockingPool::executor_type>;

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();  // stops accepting work, finishes what runs, joins every thread
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Executor executor();

  // Starts a task in the runtime's own group (shutdown cancels and awaits
  // it). An exception that escapes the task is written as a diagnostic and
  // otherwise dropped. Each task runs on its own strand, so a task and the
  // branches it starts never run on two threads at once. The task starts
  // later, never inside the call. After shutdown() this does nothing. Owners
  // that cancel or await their tasks spawn through a TaskGroup instead.
  void spawn(std::function<Task<void>()> make_task);

  // The same for task factories that can only be moved (they own a channel
  // end, a responder...).
  template <class F>
    requires(!std::is_copy_constructible_v<F> && std::is_invocable_r_v<Task<void>, F&>)
  void spawn(F make_task);

  // The same on `executor` (a dedicated thread's) rather than a strand of its own.
  template <class F>
    requires std::is_invocable_r_v<Task<void>, F&>
  void spawn_on(Executor executor, F make_task);

  // Runs a blocking function on the blocking pool and resumes the awaiting
  // task on the runtime with its result (or its exception).
  template <class F>
  auto run_blocking(F f) -> Task<std::invoke_result_t<F>>;
  // The same, but the awaiting task waits for the function to return even when it is cancelled
  // meanwhile (it then goes on with the result): for functions that use what the task's frame
  // owns, such as a turn's record stored as the turn ends, which must not outlive the frame.
  template <class F>
  auto run_blocking_to_end(F f) -> Task<std::invoke_result_t<F>>;

  // A new serial executor on the blocking pool (see SerialExecutor).
  SerialExecutor serial_executor();

  // The executor of a thread of the runtime's own that runs only the tasks started on it, one at a
  // time (a single-threaded context, so they need no strand and never hop between workers): for a
  // server whose connections should stay on one thread. Made on the first call for `name` (also the
  // thread's name, at most 15 characters), the same thread for every later call with it. Its tasks
  // belong to groups as any others (TaskGroup::spawn_on); shutdown awaits them, then joins the
  // thread with the workers. nullopt once the runtime is shut down.
  std::optional<Executor> dedicated_thread(const std::string& name);

  // The same thread as dedicated_thread(name), made or started again when needed, running while the
  // hold lives (see ThreadHold); a thread made here ends once no hold is left and its work is done.
  // Work queued on its executor runs there, in order, before it ends. nullopt once the runtime is
  // shut down.
  std::optional<ThreadHold> held_thread(const std::string& name);

  // Stops the runtime: no new task starts, every task group is cancelled and
  // its tasks awaited (up to the shutdown grace), then the threads are joined
  // and whatever is still suspended is destroyed. Called from a task or a
  // blocking call it cancels and stops without waiting; the owner's later
  // shutdown() (or the destructor) joins. Idempotent.
  void shutdown();

  // Whether the calling thread is one of the runtime's workers, dedicated or blocking threads.
  bool on_runtime_thread();
  // Whether the calling thread is one of the runtime's workers (the threads that run tasks).
  bool on_worker_thread();

 private:
  friend class TaskGroup;
  template <class F>
  auto blocking_call(F f, bool to_end) -> Task<std::invoke_result_t<F>>;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  BlockingPool& blocking_pool();
  // A new strand for one task; nullopt once the runtime is shut down.
  std::optional<Executor> task_executor();
  // `executor` itself (a dedicated thread's) for one task; nullopt once the runtime is shut down.
  std::optional<Executor> task_executor_on(Executor executor);
  // Keeps a group known to the runtime so shutdown cancels and awaits it.
  void adopt(const std::shared_ptr<detail::GroupCore>& group);
  const std::shared_ptr<detail::GroupCore>& own_group();
  std::chrono::milliseconds shutdown_grace() const;
  static void report_task_failure(std::exception_ptr error);
  // Starts make_task() as a member of `group` on `strand`; false when either is closed.
  template <class F>
  static bool spawn_into(const std::shared_ptr<detail::GroupCore>& group, std::optional<Executor> strand,
                         F make_task);
};

}  // namespace quorvex::runtime

#include "runtime/runtime_inl.h"
