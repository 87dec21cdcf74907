#pragma once
// A mutex that owns the value it guards and carries a name.
//
// A lock is poisoned when a thread left it by an exception while holding it.
// After that every lock() fails with the mutex's name, so callers either turn
// the failure into their error string ("Chat lane bindings lock failed.") or,
// for locks whose poisoning is fatal, call lock_or_fatal(), which stops the
// process with a message naming the lock ("roduzazed jobs lock").

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "support/fatal.h"
#include "support/result.h"

namespace quorvex {

template <class T>
class NamedMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_on_entry_(other.exceptions_on_entry_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_on_entry_) {
        owner_->poisoned_ = true;
      }
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class NamedMutex;
    Guard(NamedMutex* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_on_entry_(std::uncaught_exceptions()) {}
    NamedMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_on_entry_;
  };

  explicit NamedMutex(std::string name, T value = T{}) : name_(std::move(name)), value_(std::move(value)) {}
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // The guard, or the mutex's name as the error when the lock is poisoned.
  Result<Guard> lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (poisoned_) return Err(name_);
    return Guard(this, std::move(lock));
  }

  // The guard; a poisoned lock is a fatal error naming the lock.
  Guard lock_or_fatal() {
    auto guard = lock();
    if (!guard.ok()) fatal(name_ + " poisoned");
    return std::move(guard).value();
  }

  const std::string& name() const { return name_; }
  bool poisoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }

 private:
  std::string name_;
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace quorvex
