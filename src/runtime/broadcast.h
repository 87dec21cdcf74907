#pragma once
// A bounded broadcast channel: every subscribed receiver sees every value
// sent after it subscribed.
//
//   BroadcastSender<Event> events(64);
//   auto rx = events.subscribe();
//   events.send(event);                    // returns the number of receivers
//   auto got = co_await rx.receive();      // T, Lagged{skipped} or Closed
//
// The channel keeps the last `capacity` values. A receiver that falls
// further behind loses the oldest ones: its next receive() reports
// Lagged{skipped} once and the one after continues with the oldest value
// still kept. Closed comes once every sender is gone and the receiver has
// seen everything.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/detail/waiter.h"

namespace quorvex::runtime {

// The receiver fell behind and `skipped` values were lost to it.
struct Lagged {
  std::uint64_t skipped = 0;
  bool operator==(const Lagged&) const = default;
};

// Every sender is gone and nothing is left to receive.
struct Closed {
  bool operator==(const Closed&) const = default;
};

template <class T>
using BroadcastReceived = std::variant<T, Lagged, Closed>;

namespace detail {

template <class T>
struct BroadcastState {
  explicit BroadcastState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  const std::size_t capacity;
  std::deque<T> kept;             // the last `capacity` values
  std::uint64_t first_seq = 0;    // sequence number of kept.front()
  std::uint64_t next_seq = 0;     // sequence number of the next value sent
  std::size_t senders = 0;
  std::size_t receivers = 0;
  WaitList waiters;
};

}  // namespace detail

template <class T>
class BroadcastReceiver;

template <class T>
class BroadcastSender {
 public:
  // A channel that keeps `capacity` values (at least 1), with no receiver yet.
  explicit BroadcastSender(std::size_t capacity)
      : state_(std::make_shared<detail::BroadcastState<T>>(capacity)) {
    if (capacity == 0) throw std::invalid_argument("broadcast capacity must be at least 1");
    attach();
  }
  BroadcastSender(const BroadcastSender& other) : state_(other.state_) { attach(); }
  BroadcastSender(BroadcastSender&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  BroadcastSender& operator=(const BroadcastSender& other) {
    if (this != &other) {
      detach();
      state_ = other.state_;
      attach();
    }
    return *this;
  }
  BroadcastSender& operator=(BroadcastSender&& other) noexcept {
    if (this != &other) {
      detach();
      state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
  }
  ~BroadcastSender() { detach(); }

  // Sends to every current receiver; returns how many there are. With none,
  // the value is dropped and 0 returned.
  std::size_t send(T value) {
    if (!state_) return 0;
    std::optional<T> evicted;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->receivers == 0) return 0;
    state_->kept.push_back(std::move(value));
    ++state_->next_seq;
    if (state_->kept.size() > state_->capacity) {
      evicted.emplace(std::move(state_->kept.front()));
      state_->kept.pop_front();
      ++state_->first_seq;
    }
    state_->waiters.wake_all();
    return state_->receivers;
  }

  // A receiver of every value sent from now on.
  BroadcastReceiver<T> subscribe() const;

  std::size_t receiver_count() const {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->receivers;
  }

 private:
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

  std::shared_ptr<detail::BroadcastState<T>> state_;
};

template <class T>
class BroadcastReceiver {
 public:
  BroadcastReceiver(BroadcastReceiver&& other) noexcept
      : state_(std::exchange(other.state_, nullptr)), next_(other.next_) {}
  BroadcastReceiver& operator=(BroadcastReceiver&& other) noexcept {
    if (this != &other) {
      detach();
      state_ = std::exchange(other.state_, nullptr);
      next_ = other.next_;
    }
    return *this;
  }
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  BroadcastReceiver& operator=(const BroadcastReceiver&) = delete;
  ~BroadcastReceiver() { detach(); }

  // The next value, Lagged{skipped} once after falling behind, or Closed.
  boost::asio::awaitable<BroadcastReceived<T>> receive() {
    auto state = state_;
    if (!state) co_return BroadcastReceived<T>(std::in_place_index<2>);
    for (;;) {
      co_await detail::throw_if_cancelled();
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (auto got = poll(*state)) co_return std::move(*got);
      }
      auto arm = [state, next = next_](detail::WaiterPtr waiter) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (next < state->next_seq || state->senders == 0) {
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
  friend class BroadcastSender<T>;
  BroadcastReceiver(std::shared_ptr<detail::BroadcastState<T>> state, std::uint64_t next)
      : state_(std::move(state)), next_(next) {}

  // Under the lock: what a receive returns now, or nullopt to wait.
  std::optional<BroadcastReceived<T>> poll(detail::BroadcastState<T>& state) {
    if (next_ < state.first_seq) {
      const std::uint64_t skipped = state.first_seq - next_;
      next_ = state.first_seq;
      return BroadcastReceived<T>(std::in_place_index<1>, Lagged{skipped});
    }
    if (next_ < state.next_seq) {
      const auto index = static_cast<std::size_t>(next_ - state.first_seq);
      ++next_;
      return BroadcastReceived<T>(std::in_place_index<0>, state.kept[index]);
    }
    if (state.senders == 0) return BroadcastReceived<T>(std::in_place_index<2>);
    return std::nullopt;
  }

  void detach() {
    auto state = std::exchange(state_, nullptr);
    if (!state) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    --state->receivers;
  }

  std::shared_ptr<detail::BroadcastState<T>> state_;
  std::uint64_t next_ = 0;
};

template <class T>
BroadcastReceiver<T> BroadcastSender<T>::subscribe() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  ++state_->receivers;
  return BroadcastReceiver<T>(state_, state_->next_seq);
}

// A channel keeping `capacity` values, with its first receiver.
template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast(std::size_t capacity) {
  BroadcastSender<T> sender(capacity);
  auto receiver = sender.subscribe();
  return {std::move(sender), std::move(receiver)};
}

}  // namespace quorvex::runtime
