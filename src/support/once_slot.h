#pragma once
// A process-wide cell that is set at most once. The first set() wins; later
// attempts leave the first value in place. Safe to read from any thread.

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvex {

template <class T>
class OnceSlot {
 public:
  // Stores the value when the slot is empty; returns whether it did.
  bool set(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_.load(std::memory_order_relaxed)) return false;
    value_.emplace(std::move(value));
    ready_.store(true, std::memory_order_release);
    return true;
  }

  // The stored value, or nullptr when the slot is still empty.
  const T* get() const {
    return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr;
  }

  bool is_set() const { return ready_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::optional<T> value_;
};

}  // namespace quorvex
