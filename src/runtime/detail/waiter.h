#pragma once
// The building block of every waiting primitive of the runtime: one suspended
// task, woken at most once, either by a signal from any thread (wake) or by
// the per-operation cancellation of the awaiting task (operation_aborted).
//
// Owners (channels, mutexes, tokens) keep their waiters in a WaitList under
// their own lock. A woken task re-checks the owner's state itself, so nothing
// is lost when a wake races a cancellation. Waiters still pending when their
// execution context shuts down are dropped with it, which destroys the
// suspended tasks; the shutdown first waits for wakes under way on other
// threads, so a task's owner may end the context as soon as the task is done.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace quorvex::runtime::detail {

class WaiterRegistry;

class Waiter {
 public:
  using Handler = boost::asio::any_completion_handler<void(boost::system::error_code)>;

  Waiter(Handler handler, boost::asio::any_io_executor executor);
  ~Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Resumes the waiting task (posted to its own executor) with ec, unless it
  // was resumed or dropped before. Returns whether this call resumed it.
  // Never runs the task inline, so owners may call it under their lock.
  bool wake(boost::system::error_code ec = {});

  // Whether the task was resumed or dropped.
  bool done() const;

  // Drops the suspended task without resuming it.
  void abandon();

 private:
  friend class WaiterRegistry;
  friend std::shared_ptr<Waiter> make_waiter(Handler, boost::asio::any_io_executor,
                                             boost::asio::cancellation_slot);
  // Takes the handler and the executor, unless resumed or dropped before. With `waking` the take is
  // for a wake: it counts as under way in the context's registry (set there) until its post is done,
  // and fails when the context has shut down.
  std::optional<Handler> take(boost::asio::any_io_executor& executor, WaiterRegistry** waking);

  mutable std::mutex mutex_;
  std::optional<Handler> handler_;  // empty once resumed or dropped
  boost::asio::any_io_executor executor_;
  WaiterRegistry* registry_ = nullptr;  // set while registered
};

using WaiterPtr = std::shared_ptr<Waiter>;

WaiterPtr make_waiter(Waiter::Handler handler, boost::asio::any_io_executor executor,
                      boost::asio::cancellation_slot slot);

// Suspends the calling task: creates its waiter and hands it to `arm` inside
// the suspension; `arm` stores it where a signal will find it (or wakes it at
// once). Resumes with the code given to wake(), or operation_aborted when the
// task is cancelled while waiting.
// With `until_woken` the task's cancellation does not end the wait: only wake() resumes it.
template <class Arm>
boost::asio::awaitable<boost::system::error_code> wait_for_wake(Arm arm, bool until_woken = false) {
  // The initiation is a named local: GCC 12 destroys closure temporaries
  // inside a co_await expression twice.
  auto initiation = [arm = std::move(arm), until_woken](auto handler) mutable {
    auto slot = until_woken ? boost::asio::cancellation_slot() : boost::asio::get_associated_cancellation_slot(handler);
    auto executor = boost::asio::get_associated_executor(handler);
    arm(make_waiter(Waiter::Handler(std::move(handler)), std::move(executor), slot));
  };
  auto token = boost::asio::as_tuple(boost::asio::use_awaitable);
  auto [ec] = co_await boost::asio::async_initiate<decltype(token), void(boost::system::error_code)>(
      std::move(initiation), token);
  co_return ec;
}

// Throws operation_aborted when the calling task has been cancelled. Takers
// (receive, changed) call it right before they consume anything: a task that
// lost a race (with_timeout, until_cancelled) may still be resumed by a wake,
// and whatever it took then would be thrown away with its result.
boost::asio::awaitable<void> throw_if_cancelled();

// The waiters of one owner, in arrival order. Not locked by itself: the owner
// guards it with its own lock.
class WaitList {
 public:
  void add(WaiterPtr waiter);
  // Wakes the oldest waiter still waiting; returns whether there was one.
  bool wake_one(boost::system::error_code ec = {});
  void wake_all(boost::system::error_code ec = {});
  bool empty() const;

 private:
  std::deque<WaiterPtr> waiters_;
};

}  // namespace quorvex::runtime::detail
