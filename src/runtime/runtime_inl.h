#pragma once
// Template bodies of runtime.h.

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/group_core.h"
#include "runtime/detail/waiter.h"

namespace quorvex::runtime {
namespace detail {

// What a blocking call produced: its value or its exception.
template <class R>
struct BlockingOutcome {
  std::optional<R> value;
  std::exception_ptr error;

  template <class F>
  void run(F& f) {
    try {
      value.emplace(f());
    } catch (...) {
      error = std::current_exception();
    }
  }
  R take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct BlockingOutcome<void> {
  std::exception_ptr error;

  template <class F>
  void run(F& f) {
    try {
      f();
    } catch (...) {
      error = std::current_exception();
    }
  }
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

// The task's completion handler owns its group membership and the signal
// bound to its cancellation slot: the task leaves the group when the handler
// runs, or when it is destroyed unrun with the suspended task at shutdown.
template <class F>
bool Runtime::spawn_into(const std::shared_ptr<detail::GroupCore>& group, std::optional<Executor> strand,
                         F make_task) {
  if (!strand) return false;
  auto signal = std::make_shared<detail::TaskSignal>();
  auto id = group->join(*strand, signal);
  if (!id) return false;
  detail::GroupMembership membership(group, *id);
  // Posted first so the task never starts inside the caller, even when the
  // caller is itself a task on this runtime.
  boost::asio::post(*strand, [strand = *strand, signal, membership = std::move(membership),
                              make_task = std::move(make_task)]() mutable {
    if (membership.core()->cancelled()) return;  // cancelled before it started: it never runs
    auto slot = signal->signal.slot();
    auto done = [signal = std::move(signal), membership = std::move(membership)](std::exception_ptr error) {
      signal->finished = true;
      report_task_failure(error);
    };
    boost::asio::co_spawn(strand, std::move(make_task), boost::asio::bind_cancellation_slot(slot, std::move(done)));
  });
  return true;
}

template <class F>
  requires(!std::is_copy_constructible_v<F> && std::is_invocable_r_v<Task<void>, F&>)
void Runtime::spawn(F make_task) {
  spawn_into(own_group(), task_executor(), std::move(make_task));
}

template <class F>
  requires std::is_invocable_r_v<Task<void>, F&>
void Runtime::spawn_on(Executor executor, F make_task) {
  spawn_into(own_group(), task_executor_on(std::move(executor)), std::move(make_task));
}

// The blocking job owns the outcome and the waiter; the awaiting task reads
// the outcome after it is woken. A task cancelled while the job runs resumes
// at once with operation_aborted, and the job's outcome is dropped.
template <class F>
auto Runtime::blocking_call(F f, bool to_end) -> Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto outcome = std::make_shared<detail::BlockingOutcome<R>>();
  auto& pool = blocking_pool();
  // Named, not a temporary inside the co_await expression: GCC 12 destroys
  // such closure temporaries twice.
  auto arm = [&pool, outcome, f = std::move(f)](detail::WaiterPtr waiter) mutable {
    boost::asio::post(pool, [outcome, f = std::move(f), waiter = std::move(waiter)]() mutable {
      outcome->run(f);
      waiter->wake();
    });
  };
  auto ec = co_await detail::wait_for_wake(std::move(arm), to_end);
  if (ec) throw boost::system::system_error(ec);
  co_return outcome->take();
}

template <class F>
auto Runtime::run_blocking(F f) -> Task<std::invoke_result_t<F>> {
  return blocking_call(std::move(f), false);
}

template <class F>
auto Runtime::run_blocking_to_end(F f) -> Task<std::invoke_result_t<F>> {
  return blocking_call(std::move(f), true);
}

}  // namespace quorvex::runtime
