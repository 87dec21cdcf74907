#pragma once
// A one-value hand-over between a producer thread (the terminal core) and a
// blocked waiter: the producer puts a value and wakes the waiter, which takes
// it out (the slot is empty again). The waits block their thread: run them on
// the blocking pool, never on a runtime worker.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "support/result.h"

namespace quorvex::runtime {

inline constexpr const char* kSlotLockFailed = "Internal desktop state lock failed.";

template <class T>
class ResultSlot {
 public:
  void put(T value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      value_ = std::move(value);
    }
    changed_.notify_all();
  }
  // Marks the slot as failed (its producer failed while holding it); every wait then fails.
  void poison() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      poisoned_ = true;
    }
    changed_.notify_all();
  }

 private:
  template <class U>
  friend Result<U> wait_for_slot(ResultSlot<U>& slot);
  template <class U, class Rep, class Period>
  friend Result<std::optional<U>> wait_for_slot_timeout(ResultSlot<U>& slot,
                                                        std::chrono::duration<Rep, Period> timeout);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> value_;
  bool poisoned_ = false;
};

template <class T>
using SharedResultSlot = std::shared_ptr<ResultSlot<T>>;

// Blocks until the slot holds a value and takes it out.
template <class T>
Result<T> wait_for_slot(ResultSlot<T>& slot) {
  std::unique_lock<std::mutex> lock(slot.mutex_);
  slot.changed_.wait(lock, [&] { return slot.poisoned_ || slot.value_.has_value(); });
  if (slot.poisoned_) return Err(kSlotLockFailed);
  T value = std::move(*slot.value_);
  slot.value_.reset();
  return value;
}

// As wait_for_slot, but gives none once the time-out has passed without a value; a value present
// at the last wake-up is still taken.
template <class T, class Rep, class Period>
Result<std::optional<T>> wait_for_slot_timeout(ResultSlot<T>& slot,
                                               std::chrono::duration<Rep, Period> timeout) {
  std::unique_lock<std::mutex> lock(slot.mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  slot.changed_.wait_until(lock, deadline, [&] { return slot.poisoned_ || slot.value_.has_value(); });
  if (slot.poisoned_) return Err(kSlotLockFailed);
  if (!slot.value_) return std::optional<T>();
  std::optional<T> value = std::move(slot.value_);
  slot.value_.reset();
  return value;
}

}  // namespace quorvex::runtime
