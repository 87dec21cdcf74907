#pragma once
// The connections of one server thread that wait for their next quick request (HttpQuickHandler,
// http_server.h), watched together on an epoll set of their own. One readiness wait on the thread's
// context stands for all of them: when it ends, each connection that can be read reads and answers
// with plain system calls, as many as are ready, without an Asio operation or a task's resumption a
// request. A connection joins with its socket taken out of its Asio socket, and leaves (its socket
// handed back) for anything else: a request that is not a quick one, an answer the client does not
// take at once, a close.
//
// Touched only on its thread (the executor it was opened on).

#include <chrono>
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
  bool armed_ = false;
  Clock::time_point round_began_{};
};

}  // namespace quorvex::net
