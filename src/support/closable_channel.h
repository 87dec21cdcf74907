#pragma once
// A queue between threads that the sending side closes: receivers wait for the next value and
// learn when no more will come. Values sent before the close are still received; after the close
// sends are refused. Any number of senders and receivers.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvex::support {

template <class T>
class ClosableChannel {
 public:
  // False (and the value dropped) once the channel is closed.
  bool send(T value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(value));
    }
    changed_.notify_all();
    return true;
  }

  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  bool closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }

  // The next value; none once the channel is closed and empty.
  std::optional<T> receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    return take(lock);
  }

  // The next value if one comes within `wait`; none on a time-out or once closed and empty.
  std::optional<T> receive_for(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, wait, [this] { return closed_ || !queue_.empty(); });
    return take(lock);
  }

  // Waits until the channel closes or `wait` passes; true when it is closed.
  bool wait_closed_for(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, wait, [this] { return closed_; });
  }

 private:
  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (queue_.empty()) return std::nullopt;
    std::optional<T> value(std::move(queue_.front()));
    queue_.pop_front();
    return value;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> queue_;
  bool closed_ = false;
};

}  // namespace quorvex::support
