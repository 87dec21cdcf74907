#pragma once
// The connections of one server thread that wait for their next quick request (HttpQuickHandler,
// http_server.h), watched together on an epoll set of their own. One readiness wait on the thread's
// context stands for all of them: when it ends, each connection that can be read reads and answers
// with plain system calls, as many as are ready, without an Asio operation or a task's resumption a
// request. A connection joins with its socket taken out of its Asio socket, and leaves (its socket
// handed back) for anything else: a request that is not a quick one, an answer the client does not
// take at once, a close, its thread serving few connections again (crowded() below).
//
// Touched only on its thread (the executor it was opened on).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include <boost/asio/posix/stream_descriptor.hpp>

#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::net {

// A connection in the lane.
class QuickLaneMember {
 public:
  // Its socket can be read, or was closed or failed: read it and answer what came.
  virtual void on_readable() = 0;
  virtual ~QuickLaneMember() = default;
};

class QuickLane : public std::enable_shared_from_this<QuickLane> {
 public:
  using Clock = std::chrono::steady_clock;

  // A lane on `home`, the executor of a single thread; the cause when no epoll set can be made.
  static Result<std::shared_ptr<QuickLane>> open(runtime::Executor home);
  ~QuickLane();
  QuickLane(const QuickLane&) = delete;
  QuickLane& operator=(const QuickLane&) = delete;

  // The connections of the thread, in the lane or not, counted by each while it lives. While they are
  // few, each waits with a read of its own socket that answers in plain code (no system call beyond
  // the C server's: the context's one readiness wait names every ready socket); the lane pays off
  // only where many wait at once, its round's two calls (its own epoll_wait and the re-arming of its
  // wait) then shared by many answers, each without an Asio operation.
  static constexpr std::size_t kFewConnections = 8;
  void count_in() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void count_out() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  bool crowded() const { return connections_.load(std::memory_order_relaxed) > kFewConnections; }

  // Watches `fd` for `member` until leave(fd); false when the epoll set refuses it.
  bool join(int fd, QuickLaneMember& member);
  void leave(int fd);

  // The time the present round of ready connections began (read once for all of them).
  Clock::time_point round_began() const { return round_began_; }

 private:
  QuickLane(runtime::Executor home, int epoll_fd);
  void arm();
  void serve_ready();

  boost::asio::posix::stream_descriptor watch_;  // the epoll set, as the thread's context sees it
  int epoll_fd_;
  std::size_t members_ = 0;
  std::atomic<std::size_t> connections_{0};
  bool armed_ = false;
  Clock::time_point round_began_{};
};

}  // namespace quorvex::net
