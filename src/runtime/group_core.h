#pragma once
// The shared state of one task group: its live tasks, each with the Asio
// cancellation signal bound to it, the group's cancellation token, and the
// waiters of wait(). Tasks and the group's handle both hold it, so a task
// that outlives its handle still finds it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "runtime/cancellation.h"
#include "runtime/detail/waiter.h"

namespace quorvex::runtime::detail {

// The signal bound to one task's cancellation slot. Touched on the task's
// strand only: the task's completion marks it finished, and a cancellation
// that arrives later is not emitted into a finished task's slot.
struct TaskSignal {
  boost::asio::cancellation_signal signal;
  bool finished = false;
};

class GroupCore {
 public:
  explicit GroupCore(std::string name) : name_(std::move(name)) {}
  GroupCore(const GroupCore&) = delete;
  GroupCore& operator=(const GroupCore&) = delete;

  const std::string& name() const { return name_; }
  const CancellationToken& token() const { return token_; }

  // Counts a new task in: its strand and the signal bound to its
  // cancellation slot. nullopt once the group is closed.
  std::optional<std::uint64_t> join(boost::asio::any_io_executor strand,
                                    std::shared_ptr<TaskSignal> signal);
  // Counts a finished (or destroyed) task out and wakes the waiters when it was the last.
  void leave(std::uint64_t id);

  // Whether the group was cancelled; a task that has not started yet must not start.
  bool cancelled() const;

  // Closes the group to new tasks, cancels the token and emits a terminal
  // cancellation to every live task on its own strand. Idempotent.
  void cancel();

  std::size_t size() const;

  // Completes once no task is left.
  boost::asio::awaitable<void> wait();
  // Blocks until no task is left or the deadline passes; returns whether none is left.
  bool wait_until(std::chrono::steady_clock::time_point deadline);
  void wait_forever();

 private:
  struct Member {
    boost::asio::any_io_executor strand;
    std::shared_ptr<TaskSignal> signal;
  };

  const std::string name_;
  CancellationToken token_;
  mutable std::mutex mutex_;
  std::condition_variable emptied_;
  std::unordered_map<std::uint64_t, Member> members_;
  std::uint64_t next_id_ = 0;
  bool cancelled_ = false;
  WaitList waiters_;
};

// One task's place in its group: leaves the group when destroyed, which
// happens when the task's completion handler runs or is destroyed unrun (the
// runtime shut down before the task finished).
class GroupMembership {
 public:
  GroupMembership(std::shared_ptr<GroupCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
  GroupMembership(GroupMembership&& other) noexcept : core_(std::move(other.core_)), id_(other.id_) {}
  GroupMembership& operator=(GroupMembership&&) = delete;
  GroupMembership(const GroupMembership&) = delete;
  GroupMembership& operator=(const GroupMembership&) = delete;
  ~GroupMembership() {
    if (core_) core_->leave(id_);
  }

  const std::shared_ptr<GroupCore>& core() const { return core_; }

 private:
  std::shared_ptr<GroupCore> core_;
  std::uint64_t id_;
};

}  // namespace quorvex::runtime::detail
