#pragma once
// Awaiting work that runs on a thread the runtime does not own (the window
// system's main loop): the task suspends without holding its worker, the
// work is handed over through `post`, and the task resumes on its own
// executor, through an Asio completion, with the work's result.
//
//   auto chosen = co_await hand_off(post_to_main_loop, [&backend, options] { return backend.pick_folder(options); });
//   if (!chosen) ...   // the main loop dropped the work unrun (it had ended)
//
// `post` takes a std::function<void()> and runs it once on the other thread,
// or destroys it unrun. A task cancelled while it waits resumes at once with
// operation_aborted; the work still runs there and its result is dropped.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/detail/waiter.h"

namespace quorvex::runtime {
namespace detail {

// What the handed-off work produced, read by the task once it is woken.
template <class R>
struct HandOffOutcome {
  std::mutex mutex;
  std::optional<R> value;
  std::exception_ptr error;
};

// Owned by the handed-over function alone: wakes the task once the work has
// run, or when the last copy of the function is destroyed unrun.
class HandOffWake {
 public:
  explicit HandOffWake(WaiterPtr waiter) : waiter_(std::move(waiter)) {}
  ~HandOffWake() { waiter_->wake(); }
  HandOffWake(const HandOffWake&) = delete;
  HandOffWake& operator=(const HandOffWake&) = delete;
  void wake() { waiter_->wake(); }

 private:
  WaiterPtr waiter_;
};

}  // namespace detail

// The work's result, or nullopt when it was dropped unrun. An exception the
// work throws is rethrown in the task.
template <class Post, class F>
auto hand_off(Post post, F work) -> boost::asio::awaitable<std::optional<std::invoke_result_t<F&>>> {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "hand_off needs work that returns a value");
  auto outcome = std::make_shared<detail::HandOffOutcome<R>>();
  auto arm = [&post, &work, outcome](detail::WaiterPtr waiter) {
    auto wake = std::make_shared<detail::HandOffWake>(std::move(waiter));
    auto shared_work = std::make_shared<F>(std::move(work));
    post(std::function<void()>([outcome, wake = std::move(wake), shared_work] {
      {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        try {
          outcome->value.emplace((*shared_work)());
        } catch (...) {
          outcome->error = std::current_exception();
        }
      }
      wake->wake();
    }));
  };
  // A named local: GCC 12 destroys closure temporaries inside a co_await expression twice.
  auto ec = co_await detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
  std::lock_guard<std::mutex> lock(outcome->mutex);
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(outcome->value);
}

}  // namespace quorvex::runtime
