#pragma once
// Template bodies of runtime.h.

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <boost/system/system_error.hpp>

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

template <class F>
  requires(!std::is_copy_constructible_v<F> && std::is_invocable_r_v<Task<void>, F&>)
void Runtime::spawn(F make_task) {
  auto strand = task_executor();
  if (!strand) return;
  boost::asio::post(*strand, [strand = *strand, make_task = std::move(make_task)]() mutable {
    boost::asio::co_spawn(strand, std::move(make_task), &Runtime::report_task_failure);
  });
}

// The blocking job owns the outcome and the waiter; the awaiting task reads
// the outcome after it is woken. A task cancelled while the job runs resumes
// at once with operation_aborted, and the job's outcome is dropped.
template <class F>
auto Runtime::run_blocking(F f) -> Task<std::invoke_result_t<F>> {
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
  auto ec = co_await detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
  co_return outcome->take();
}

}  // namespace quorvex::runtime
