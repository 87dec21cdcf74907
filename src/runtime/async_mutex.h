#pragma once
// A mutex for tasks: held across awaits, waited for without blocking a
// thread, granted in arrival order.
//
//   auto guard = co_await mutex.lock();
//   co_await use_session();               // still held
//   // released when guard is destroyed
//
// AsyncMutexGuarded<T> pairs the mutex with the value it protects.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "runtime/detail/waiter.h"

namespace quorvex::runtime {

class AsyncMutex;

// Holds the mutex until destroyed (or release()d).
class AsyncMutexGuard {
 public:
  AsyncMutexGuard(AsyncMutexGuard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
  AsyncMutexGuard& operator=(AsyncMutexGuard&& other) noexcept;
  AsyncMutexGuard(const AsyncMutexGuard&) = delete;
  AsyncMutexGuard& operator=(const AsyncMutexGuard&) = delete;
  ~AsyncMutexGuard() { release(); }

  void release();
  bool owns_lock() const { return mutex_ != nullptr; }

 private:
  friend class AsyncMutex;
  explicit AsyncMutexGuard(AsyncMutex* mutex) : mutex_(mutex) {}
  AsyncMutex* mutex_;
};

class AsyncMutex {
 public:
  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Waits for the mutex. A task cancelled while waiting does not get it
  // (operation_aborted is thrown) and the next waiter is served instead.
  boost::asio::awaitable<AsyncMutexGuard> lock();

  // The mutex if it is free and nobody waits for it.
  std::optional<AsyncMutexGuard> try_lock();

 private:
  friend class AsyncMutexGuard;
  void unlock();

  std::mutex mutex_;
  bool locked_ = false;
  detail::WaitList waiters_;
};

template <class T>
class AsyncMutexGuarded {
 public:
  class Guard {
   public:
    T& operator*() { return *value_; }
    T* operator->() { return value_; }

   private:
    friend class AsyncMutexGuarded;
    Guard(AsyncMutexGuard lock, T* value) : lock_(std::move(lock)), value_(value) {}
    AsyncMutexGuard lock_;
    T* value_;
  };

  explicit AsyncMutexGuarded(T value = T{}) : value_(std::move(value)) {}

  boost::asio::awaitable<Guard> lock() {
    auto lock = co_await mutex_.lock();
    co_return Guard(std::move(lock), &value_);
  }

 private:
  AsyncMutex mutex_;
  T value_;
};

}  // namespace quorvex::runtime
