#pragma once
// A wait on a TCP socket's readability that stays pending while it is answered: each time the
// socket's thread finds the socket readable (or closed, or failed), it calls the watcher in the
// reactor's own turn, with no operation completed or started again. A read of Asio's, once it has
// read what came, is started again with a read that finds nothing (the reactor tries a read at once
// after any readiness), or else re-arms the socket's registration: one system call an answer more
// than a loop over one epoll set makes. The watch costs none: the thread's one readiness wait
// names the socket, the watcher reads it and answers, and the watch stays.
//
// Only for a non-blocking socket (the watcher reads it itself) whose context runs on one thread,
// touched only there. It queues its own operation on the socket's reactor registration (Asio's
// reactor interface of Boost 1.81, boost/asio/detail): look again at it when Boost changes.

#include <memory>

#include <boost/asio/ip/tcp.hpp>

namespace quorvex::net {

// Why a watch ended.
enum class WatchEnd {
  kWatcherDone,  // on_socket_readable said so
  kCancelled,    // the socket's cancel or close
  kNotBegun,     // the socket was closed already, or is being closed
  kShutdown,     // its context is shutting down: the watcher is only let go
};

class ReadableWatcher {
 public:
  // The socket can be read, or was closed or failed. It runs inside the reactor's look at the socket:
  // it must not start, cancel or close an operation of the socket, nor close it. True: watch on.
  virtual bool on_socket_readable() = 0;
  // The watch ended. Runs as a handler of the socket's thread, where the socket may be used again,
  // before anything posted after the end (kShutdown: while the context is destroyed).
  virtual void on_watch_end(WatchEnd why) = 0;
  virtual ~ReadableWatcher() = default;
};

// A TCP socket that can be watched so.
class WatchableSocket : public boost::asio::ip::tcp::socket {
 public:
  using boost::asio::ip::tcp::socket::basic_stream_socket;
  explicit WatchableSocket(boost::asio::ip::tcp::socket&& other) : boost::asio::ip::tcp::socket(std::move(other)) {}

  // Starts the watch, `watcher` held until it ends; the socket must be open and without a read pending.
  void watch_readable(std::shared_ptr<ReadableWatcher> watcher);
};

}  // namespace quorvex::net
