#pragma once
// The tasks of one owner (a command call's runner, a turn, a job, a
// connection): started together, cancelled together, awaited together.
//
//   TaskGroup tasks(runtime, "turn");
//   tasks.spawn([]() -> Task<void> { co_await stream_reply(); });
//   tasks.cancel();              // every task's pending wait ends with operation_aborted
//   co_await tasks.wait();       // every task has finished
//
// Cancelling reaches the tasks two ways: each task's Asio cancellation slot
// gets a terminal cancellation (a pending timer, run_blocking, channel or
// token wait ends with operation_aborted, and so does every later await),
// and the group's CancellationToken is cancelled, for work that is not an
// Asio operation (a child process, a curl transfer) and registers with
// token().on_cancel(...). A cancelled group starts nothing more: a task not
// started yet never runs, and spawn() refuses new ones.
//
// The runtime knows every group: its shutdown cancels them all and waits for
// their tasks. Destroying the group object cancels it and, off the runtime's
// threads, waits for its tasks; a task that still runs then (destroyed from a
// runtime thread) keeps the group's shared state, never the object.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::runtime {

class TaskGroup {
 public:
  TaskGroup(Runtime& runtime, std::string name);
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts a task owned by the group, on its own strand, later (never inside
  // the call). Returns false, without calling make_task, once the group is
  // cancelled or the runtime is shut down. An exception that escapes the task
  // is written as a diagnostic.
  bool spawn(std::function<Task<void>()> make_task);

  // The same for task factories that can only be moved.
  template <class F>
    requires(!std::is_copy_constructible_v<F> && std::is_invocable_r_v<Task<void>, F&>)
  bool spawn(F make_task) {
    return Runtime::spawn_into(core_, runtime_.task_executor(), std::move(make_task));
  }

  // The same on `executor` rather than a strand of its own: a dedicated thread's
  // (Runtime::dedicated_thread), where tasks run one at a time anyway.
  template <class F>
    requires std::is_invocable_r_v<Task<void>, F&>
  bool spawn_on(Executor executor, F make_task) {
    return Runtime::spawn_into(core_, runtime_.task_executor_on(std::move(executor)), std::move(make_task));
  }

  // Cancels every task of the group and closes it to new ones. Idempotent;
  // from any thread.
  void cancel();
  bool is_cancelled() const;

  // Cancelled with the group; hand it (or a child of it) to work that is not
  // an Asio operation.
  CancellationToken token() const;

  // The number of tasks started and not yet finished.
  std::size_t size() const;

  // Completes once every task of the group has finished. A task of the group
  // must not await its own group.
  Task<void> wait();

  // Cancels the group and blocks until its tasks have finished. Not from a
  // runtime thread (a task waiting for itself would never end).
  void cancel_and_wait();

 private:
  Runtime& runtime_;
  std::shared_ptr<detail::GroupCore> core_;
};

}  // namespace quorvex::runtime
