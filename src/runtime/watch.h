#pragma once
// A latest-value channel: one sender replaces the value, receivers read the
// current one and can wait for a newer one.
//
//   auto [tx, rx] = make_watch<Status>(Status::Idle);
//   tx.send(Status::Running);
//   while (co_await rx.changed()) use(rx.borrow_and_update());   // false once the sender is gone

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/detail/waiter.h"

namespace quorvex::runtime {

namespace detail {

template <class T>
struct WatchState {
  explicit WatchState(T initial) : value(std::move(initial)) {}
  mutable std::mutex mutex;
  T value;
  std::uint64_t version = 0;  // bumped by every send
  bool sender_gone = false;
  WaitList waiters;
};

}  // namespace detail

template <class T>
class WatchReceiver;

template <class T>
class WatchSender {
 public:
  explicit WatchSender(T initial) : state_(std::make_shared<detail::WatchState<T>>(std::move(initial))) {}
  WatchSender(WatchSender&& other) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  WatchSender(const WatchSender&) = delete;
  WatchSender& operator=(const WatchSender&) = delete;
  ~WatchSender() { close(); }

  // Replaces the value and wakes every receiver waiting in changed().
  void send(T value) {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::swap(state_->value, value);  // the old value dies after the lock is released
    ++state_->version;
    state_->waiters.wake_all();
  }

  // A copy of the current value.
  T borrow() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->value;
  }

  // A receiver that has seen the current value.
  WatchReceiver<T> subscribe() const;

 private:
  void close() {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sender_gone = true;
    state->waiters.wake_all();
  }

  std::shared_ptr<detail::WatchState<T>> state_;
};

template <class T>
class WatchReceiver {
 public:
  WatchReceiver(const WatchReceiver&) = default;
  WatchReceiver& operator=(const WatchReceiver&) = default;
  WatchReceiver(WatchReceiver&&) noexcept = default;
  WatchReceiver& operator=(WatchReceiver&&) noexcept = default;

  // A copy of the current value; does not mark it seen.
  T borrow() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->value;
  }

  // A copy of the current value, marking it seen.
  T borrow_and_update() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    seen_ = state_->version;
    return state_->value;
  }

  // Whether a value newer than the last one seen is there.
  bool has_changed() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->version != seen_;
  }

  // Waits for a value newer than the last one seen and marks it seen.
  // Returns false when the sender is gone and nothing newer came.
  boost::asio::awaitable<bool> changed() {
    auto state = state_;
    for (;;) {
      co_await detail::throw_if_cancelled();
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->version != seen_) {
          seen_ = state->version;
          co_return true;
        }
        if (state->sender_gone) co_return false;
      }
      auto arm = [state, seen = seen_](detail::WaiterPtr waiter) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->version != seen || state->sender_gone) {
          waiter->wake();
        } else {
          state->waiters.add(std::move(waiter));
        }
      };
      auto ec = co_await detail::wait_for_wake(std::move(arm));
      if (ec) throw boost::system::system_error(ec);
    }
  }

 private:
  friend class WatchSender<T>;
  WatchReceiver(std::shared_ptr<detail::WatchState<T>> state, std::uint64_t seen)
      : state_(std::move(state)), seen_(seen) {}

  std::shared_ptr<detail::WatchState<T>> state_;
  std::uint64_t seen_ = 0;
};

template <class T>
WatchReceiver<T> WatchSender<T>::subscribe() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return WatchReceiver<T>(state_, state_->version);
}

template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(T initial) {
  WatchSender<T> sender(std::move(initial));
  auto receiver = sender.subscribe();
  return {std::move(sender), std::move(receiver)};
}

}  // namespace quorvex::runtime
