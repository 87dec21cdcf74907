#include "runtime/thread_leases.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvex::runtime {

struct ThreadLeases::Book {
  mutable std::mutex mutex;
  std::vector<bool> held;  // the n-th thread's state
};

ThreadLease::ThreadLease(ThreadHold hold, std::function<void()> give_back)
    : executor_(hold.executor()), hold_(std::move(hold)), give_back_(std::move(give_back)) {}

ThreadLease::ThreadLease(ThreadLease&& other) noexcept
    : executor_(other.executor_),
      hold_(std::exchange(other.hold_, std::nullopt)),
      give_back_(std::exchange(other.give_back_, nullptr)) {}

ThreadLease& ThreadLease::operator=(ThreadLease&& other) noexcept {
  if (this != &other) {
    give_back();
    executor_ = other.executor_;
    hold_ = std::exchange(other.hold_, std::nullopt);
    give_back_ = std::exchange(other.give_back_, nullptr);
  }
  return *this;
}

ThreadLease::~ThreadLease() { give_back(); }

// The number goes back to the book, then the hold on its thread.
void ThreadLease::give_back() {
  if (auto back = std::exchange(give_back_, nullptr)) back();
  hold_.reset();
}

ThreadLeases::ThreadLeases(std::string prefix) : prefix_(std::move(prefix)), book_(std::make_shared<Book>()) {}

std::optional<ThreadLease> ThreadLeases::take(Runtime& runtime) {
  std::size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(book_->mutex);
    std::vector<bool>& held = book_->held;
    while (index < held.size() && held[index]) ++index;
    if (index == held.size()) held.push_back(false);
    held[index] = true;
  }
  auto give_back = [book = book_, index] {
    std::lock_guard<std::mutex> lock(book->mutex);
    book->held[index] = false;
  };
  std::optional<ThreadHold> hold = runtime.held_thread(prefix_ + std::to_string(index));
  if (!hold) {
    give_back();
    return std::nullopt;
  }
  return ThreadLease(std::move(*hold), std::move(give_back));
}

std::size_t ThreadLeases::held() const {
  std::lock_guard<std::mutex> lock(book_->mutex);
  return static_cast<std::size_t>(std::count(book_->held.begin(), book_->held.end(), true));
}

}  // namespace quorvex::runtime
