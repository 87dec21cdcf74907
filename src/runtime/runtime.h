#pragma once
// The asynchronous runtime: a pool of worker threads running C++20 coroutine
// tasks (Boost.Asio awaitables), and a separate blocking pool for file work
// and other calls that block a thread.
//
//   runtime.spawn([]() -> Task<void> { co_await ...; });
//   auto text = co_await runtime.run_blocking([] { return read_file(p); });
//
// GCC 12 destroys some temporaries inside a co_await expression twice: a
// lambda that captures by value, or an object made with Type{...}. Name such
// values first and move them in:
//   auto job = [owner = shared] { return owner->load(); };
//   auto value = co_await runtime.run_blocking(std::move(job));

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvex::runtime {

template <class T>
using Task = boost::asio::awaitable<T>;
using Executor = boost::asio::any_io_executor;

struct RuntimeOptions {
  std::size_t worker_threads = 0;    // 0: one per processor, at least 2
  std::size_t blocking_threads = 0;  // 0: 16
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();  // stops accepting work, finishes what runs, joins every thread
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Executor executor();

  // Starts a task and forgets its handle. An exception that escapes the task
  // is written as a diagnostic and otherwise dropped. Each task runs on its
  // own strand, so a task and the branches it starts never run on two
  // threads at once. The task starts later, never inside the call. After
  // shutdown() this does nothing.
  void spawn(std::function<Task<void>()> make_task);

  // The same for task factories that can only be moved (they own a channel
  // end, a responder...).
  template <class F>
    requires(!std::is_copy_constructible_v<F> && std::is_invocable_r_v<Task<void>, F&>)
  void spawn(F make_task);

  // Runs a blocking function on the blocking pool and resumes the awaiting
  // task on the runtime with its result (or its exception).
  template <class F>
  auto run_blocking(F f) -> Task<std::invoke_result_t<F>>;

  // Stops the runtime: pending tasks are destroyed, threads joined. Idempotent.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  boost::asio::thread_pool& blocking_pool();
  // A new strand for one task; nullopt once the runtime is shut down.
  std::optional<Executor> task_executor();
  static void report_task_failure(std::exception_ptr error);
};

}  // namespace quorvex::runtime

#include "runtime/runtime_inl.h"
