#pragma once
// Runs one task on a runtime from a test and waits, bounded, for its result.

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <stdexcept>
#include <utility>

#include "runtime/runtime.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::runtime::testing {
using namespace quorvex::testing;

// Runs make_task() on the runtime and returns its result (or rethrows its
// exception). When it does not finish in time the runtime is shut down (which
// destroys the task, so nothing it refers to is touched later) and
// std::runtime_error is thrown.
template <class T>
T run_task(Runtime& runtime, std::function<Task<T>()> make_task,
           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::promise<T> promise;
  auto future = promise.get_future();
  runtime.spawn([&promise, make_task = std::move(make_task)]() -> Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await make_task();
        promise.set_value();
      } else {
        promise.set_value(co_await make_task());
      }
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  });
  if (future.wait_for(limit) != std::future_status::ready) {
    runtime.shutdown();
    throw std::runtime_error("the task did not finish in time");
  }
  return future.get();
}

}  // namespace quorvex::runtime::testing
