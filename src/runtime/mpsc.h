#pragma once
// An unbounded queue from many senders to one receiver.
//
//   auto [tx, rx] = make_mpsc<Message>();
//   tx.send(message);                      // never blocks; false when the receiver is gone
//   while (auto m = co_await rx.receive()) { ... }   // ends once every sender is gone
//
// Senders are copyable; the queue closes when the last copy is destroyed.

#include <deque>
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
struct MpscState {
  std::mutex mutex;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_gone = false;
  WaitList waiters;  // the receiver, while it waits
};

}  // namespace detail

template <class T>
class MpscReceiver;

template <class T>
class MpscSender {
 public:
  MpscSender(const MpscSender& other) : state_(other.state_) { attach(); }
  MpscSender(MpscSender&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  MpscSender& operator=(const MpscSender& other) {
    if (this != &other) {
      detach();
      state_ = other.state_;
      attach();
    }
    return *this;
  }
  MpscSender& operator=(MpscSender&& other) noexcept {
    if (this != &other) {
      detach();
      state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
  }
  ~MpscSender() { detach(); }

  // Queues the value; returns false (dropping it) when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(value));
    state_->waiters.wake_all();
    return true;
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  template <class U>
  friend std::pair<MpscSender<U>, MpscReceiver<U>> make_mpsc();
  explicit MpscSender(std::shared_ptr<detail::MpscState<T>> state) : state_(std::move(state)) { attach(); }

  void attach() {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (--state->senders == 0) state->waiters.wake_all();
  }

  std::shared_ptr<detail::MpscState<T>> state_;
};

template <class T>
class MpscReceiver {
 public:
  MpscReceiver(MpscReceiver&& other) noexcept = default;
  MpscReceiver& operator=(MpscReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  MpscReceiver(const MpscReceiver&) = delete;
  MpscReceiver& operator=(const MpscReceiver&) = delete;
  ~MpscReceiver() { close(); }

  // The next value; nullopt once every sender is gone and the queue is empty.
  boost::asio::awaitable<std::optional<T>> receive() {
    auto state = state_;
    if (!state) co_return std::nullopt;
    for (;;) {
      co_await detail::throw_if_cancelled();
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->queue.empty()) co_return pop(*state);
        if (state->senders == 0) co_return std::nullopt;
      }
      auto arm = [state](detail::WaiterPtr waiter) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->queue.empty() || state->senders == 0) {
          waiter->wake();
        } else {
          state->waiters.add(std::move(waiter));
        }
      };
      auto ec = co_await detail::wait_for_wake(std::move(arm));
      if (ec) throw boost::system::system_error(ec);
    }
  }

  // The next value when one is queued, without waiting.
  std::optional<T> try_receive() {
    if (!state_) return std::nullopt;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    return pop(*state_);
  }

  // Whether every sender is gone and nothing is left to receive.
  bool is_finished() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->senders == 0 && state_->queue.empty();
  }

 private:
  template <class U>
  friend std::pair<MpscSender<U>, MpscReceiver<U>> make_mpsc();
  explicit MpscReceiver(std::shared_ptr<detail::MpscState<T>> state) : state_(std::move(state)) {}

  // Under the lock.
  static std::optional<T> pop(detail::MpscState<T>& state) {
    std::optional<T> value(std::move(state.queue.front()));
    state.queue.pop_front();
    return value;
  }

  void close() {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::deque<T> dropped;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(state->mutex);
    state->receiver_gone = true;
    dropped.swap(state->queue);
  }

  std::shared_ptr<detail::MpscState<T>> state_;
};

template <class T>
std::pair<MpscSender<T>, MpscReceiver<T>> make_mpsc() {
  auto state = std::make_shared<detail::MpscState<T>>();
  return {MpscSender<T>(state), MpscReceiver<T>(state)};
}

}  // namespace quorvex::runtime
