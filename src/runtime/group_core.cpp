#include "runtime/group_core.h"

#include <vector>

#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

namespace quorvex::runtime::detail {

std::optional<std::uint64_t> GroupCore::join(boost::asio::any_io_executor strand,
                                             std::shared_ptr<TaskSignal> signal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cancelled_) return std::nullopt;
  const std::uint64_t id = next_id_++;
  members_.emplace(id, Member{std::move(strand), std::move(signal)});
  return id;
}

void GroupCore::leave(std::uint64_t id) {
  Member gone;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = members_.find(id);
    if (it == members_.end()) return;
    gone = std::move(it->second);
    members_.erase(it);
    if (!members_.empty()) return;
    waiters_.wake_all();
  }
  emptied_.notify_all();
}

bool GroupCore::cancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

void GroupCore::cancel() {
  std::vector<Member> live;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    live.reserve(members_.size());
    for (const auto& [id, member] : members_) live.push_back(member);
  }
  token_.cancel();
  // A signal is emitted on its task's strand only: the task installs and
  // removes its slot's handler there. A task that has not started yet sees
  // the group cancelled and never starts.
  for (auto& member : live) {
    boost::asio::post(member.strand, [task = member.signal] {
      if (!task->finished) task->signal.emit(boost::asio::cancellation_type::terminal);
    });
  }
}

std::size_t GroupCore::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return members_.size();
}

boost::asio::awaitable<void> GroupCore::wait() {
  auto arm = [this](WaiterPtr waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (members_.empty()) {
      waiter->wake();
    } else {
      waiters_.add(std::move(waiter));
    }
  };
  auto ec = co_await wait_for_wake(std::move(arm));
  if (ec) throw boost::system::system_error(ec);
}

bool GroupCore::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return emptied_.wait_until(lock, deadline, [this] { return members_.empty(); });
}

}  // namespace quorvex::runtime::detail

namespace quorvex::runtime::detail {

void GroupCore::wait_forever() {
  std::unique_lock<std::mutex> lock(mutex_);
  emptied_.wait(lock, [this] { return members_.empty(); });
}

}  // namespace quorvex::runtime::detail
