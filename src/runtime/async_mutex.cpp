#include "runtime/async_mutex.h"

#include <boost/system/system_error.hpp>

namespace quorvex::runtime {

AsyncMutexGuard& AsyncMutexGuard::operator=(AsyncMutexGuard&& other) noexcept {
  if (this != &other) {
    release();
    mutex_ = std::exchange(other.mutex_, nullptr);
  }
  return *this;
}

void AsyncMutexGuard::release() {
  if (auto* mutex = std::exchange(mutex_, nullptr)) mutex->unlock();
}

boost::asio::awaitable<AsyncMutexGuard> AsyncMutex::lock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!locked_ && waiters_.empty()) {
      locked_ = true;
      co_return AsyncMutexGuard(this);
    }
  }
  // A successful wake hands the mutex over: unlock() keeps it locked for the
  // waiter it woke.
  auto arm = [this](detail::WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!locked_) {
      if (waiter->wake()) locked_ = true;
    } else {
      waiters_.add(std::move(waiter));
    }
  };
  auto ec = co_await detail::wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
  co_return AsyncMutexGuard(this);
}

std::optional<AsyncMutexGuard> AsyncMutex::try_lock() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (locked_ || !waiters_.empty()) return std::nullopt;
  locked_ = true;
  return AsyncMutexGuard(this);
}

void AsyncMutex::unlock() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!waiters_.wake_one()) locked_ = false;
}

}  // namespace quorvex::runtime
