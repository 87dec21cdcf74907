#pragma once
// One value from one sender to one receiver.
//
//   auto [tx, rx] = make_oneshot<std::string>();
//   tx.send("done");                        // from a task or any thread
//   std::optional<std::string> v = co_await rx.receive();   // nullopt: sender dropped unsent
//
// receive_blocking() serves operating-system threads that are not tasks.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/detail/waiter.h"

namespace quorvex::runtime {

namespace detail {

template <class T>
struct OneshotState {
  std::mutex mutex;
  std::condition_variable ready;  // for receive_blocking
  std::optional<T> value;
  bool sender_gone = false;    // sent or dropped: nothing more will come
  bool receiver_gone = false;
  WaitList waiters;

  // Under the lock.
  bool settled() const { return value.has_value() || sender_gone; }
};

}  // namespace detail

template <class T>
class OneshotReceiver;

template <class T>
class OneshotSender {
 public:
  OneshotSender(OneshotSender&& other) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotSender(const OneshotSender&) = delete;
  OneshotSender& operator=(const OneshotSender&) = delete;
  ~OneshotSender() { close(); }

  // Delivers the value. Returns false (and drops the value) when the
  // receiver is gone or the sender was used before.
  bool send(T value) {
    auto state = std::exchange(state_, nullptr);
    if (!state) return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sender_gone = true;
    bool delivered = !state->receiver_gone;
    if (delivered) state->value.emplace(std::move(value));
    state->waiters.wake_all();
    state->ready.notify_all();
    return delivered;
  }

  // Whether the receiver was dropped (a send would be lost).
  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

  void close() {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->sender_gone = true;
    state->waiters.wake_all();
    state->ready.notify_all();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
 public:
  OneshotReceiver(OneshotReceiver&& other) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotReceiver(const OneshotReceiver&) = delete;
  OneshotReceiver& operator=(const OneshotReceiver&) = delete;
  ~OneshotReceiver() { close(); }

  // The value, or nullopt when the sender was dropped unsent (or the value
  // was received before).
  boost::asio::awaitable<std::optional<T>> receive() {
    auto state = state_;
    if (!state) co_return std::nullopt;
    for (;;) {
      co_await detail::throw_if_cancelled();
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->settled()) co_return take(*state);
      }
      auto arm = [state](detail::WaiterPtr waiter) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->settled()) {
          waiter->wake();
        } else {
          state->waiters.add(std::move(waiter));
        }
      };
      auto ec = co_await detail::wait_for_wake(std::move(arm));
      if (ec) throw boost::system::system_error(ec);
    }
  }

  // Blocks the calling thread until the value arrives or the sender is
  // dropped. Not for use inside a task.
  std::optional<T> receive_blocking() {
    if (!state_) return std::nullopt;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ready.wait(lock, [this] { return state_->settled(); });
    return take(*state_);
  }

  // The value when it has arrived, without waiting.
  std::optional<T> try_receive() {
    if (!state_) return std::nullopt;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return take(*state_);
  }

 private:
  template <class U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

  // Under the lock.
  static std::optional<T> take(detail::OneshotState<T>& state) {
    std::optional<T> value = std::move(state.value);
    state.value.reset();
    return value;
  }

  void close() {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::optional<T> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(state->mutex);
    state->receiver_gone = true;
    dropped = take(*state);
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace quorvex::runtime
