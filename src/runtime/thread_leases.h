#pragma once
// Dedicated threads (Runtime::dedicated_thread) lent to one owner at a time:
//
//   ThreadLeases leases("turn-");
//   std::optional<ThreadLease> lease = leases.take(runtime);   // nullopt once the runtime is shut down
//   group.spawn_on(lease->executor(), ...);
//
// A lease holds one of the threads named after the prefix and a number that no other lease holds; a
// new one is made when every one made so far is held, so owners at once still run in parallel. Work
// that hands itself on many times (a turn's stream, its feed relay and its rounds) runs there without
// waking another worker for each hand-off. A dropped lease's thread ends once the work still queued or
// pending on it is done (Runtime::held_thread), giving back the C library's cache of freed blocks it
// kept; the next lease of its number starts a thread again on the same executor.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/runtime.h"

namespace quorvex::runtime {

// One lent thread: its executor, and the thread given back when the lease is dropped. Move-only.
class ThreadLease {
 public:
  ThreadLease(ThreadHold hold, std::function<void()> give_back);
  ThreadLease(ThreadLease&& other) noexcept;
  ThreadLease& operator=(ThreadLease&& other) noexcept;
  ThreadLease(const ThreadLease&) = delete;
  ThreadLease& operator=(const ThreadLease&) = delete;
  ~ThreadLease();

  const Executor& executor() const { return executor_; }

 private:
  void give_back();
  Executor executor_;
  std::optional<ThreadHold> hold_;
  std::function<void()> give_back_;
};

class ThreadLeases {
 public:
  explicit ThreadLeases(std::string prefix);

  // A thread of the runtime's that no other lease of this book holds.
  std::optional<ThreadLease> take(Runtime& runtime);

  // How many of the book's threads are lent now.
  std::size_t held() const;

 private:
  struct Book;
  std::string prefix_;
  std::shared_ptr<Book> book_;  // shared with the leases, which may outlive the book's owner
};

}  // namespace quorvex::runtime
