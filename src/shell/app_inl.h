#pragma once
// Template members of App (included at the end of app.h).

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace quorvex::shell {

// Posts the work to the main thread and waits for it. When the event loop has
// ended and the backend drops the work, the wait ends with std::future_error
// (broken promise) instead of hanging.
template <class F>
auto App::run_on_main_thread_sync(F work) -> decltype(work()) {
  using R = decltype(work());
  if (backend_->on_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
  std::future<R> result = task->get_future();
  // The posted work holds the only reference: dropping it breaks the promise.
  run_on_main_thread([task = std::move(task)]() { (*task)(); });
  return result.get();
}

template <class F>
auto App::run_on_main_thread_async(F work) -> runtime::Task<std::optional<decltype(work())>> {
  auto post = [this](std::function<void()> job) { run_on_main_thread(std::move(job)); };
  co_return co_await runtime::hand_off(std::move(post), std::move(work));
}

}  // namespace quorvex::shell
