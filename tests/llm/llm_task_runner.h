#pragma once
// Runs one task of the LLM client on a runtime and waits (bounded) for its result.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "runtime/runtime.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::llm::test_support {
using namespace quorvex::testing;

namespace detail {

template <class T>
runtime::Task<void> fulfil(std::function<runtime::Task<T>()> make, std::shared_ptr<std::promise<T>> done) {
  done->set_value(co_await make());
}

}  // namespace detail

// The task's result, or none when it did not finish within `limit`.
template <class T>
std::optional<T> run_llm_task(runtime::Runtime& runtime, std::function<runtime::Task<T>()> make,
                              std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto done = std::make_shared<std::promise<T>>();
  std::future<T> future = done->get_future();
  runtime.spawn([make, done]() { return detail::fulfil<T>(make, done); });
  if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return future.get();
}

}  // namespace quorvex::llm::test_support
